#pragma once

// What a benchmark that drives a window puts in place of a person: message boxes that are noted,
// not shown, and an editor that is never started.
#include <QString>
#include <QStringList>

#include "ui/common/window_services.h"

namespace doraviz::bench {

class NotedBoxes final : public ui::MessageBoxes {
 public:
  void show(QWidget*, const QString& caption, const QString& text) override {
    shown << caption + ": " + text;
  }
  bool ask(QWidget*, const QString& caption, const QString& text) override {
    shown << caption + ": " + text + " (no)";
    return false;
  }
  QStringList shown;
};

class NoEditor final : public ui::EditorLauncher {
 public:
  bool open(const QString&) override { return true; }
};

}  // namespace doraviz::bench
