/*
 * Builds the whole About box in its constructor: a window of fixed size whose icon, two lines of
 * text and OK button are placed by hand in dialog units, with no layout object to move them later.
 */
#include "ui/app/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "doraviz_version.h"
#include "ui/common/controls.h"
#include "ui/common/dialog_units.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"

namespace doraviz::ui {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QString::number(res::kAboutBox));
  setWindowTitle(QStringLiteral("About Doduvazur"));
  // Has to precede the DialogUnits below, which are made from font(): set afterwards, the sizes
  // and positions would be worked out for a different font.
  setFont(DialogFont(kShellDialogFont, 8));
  const DialogUnits du(font());
  setFixedSize(du.size(170, 62));

  // An icon control takes the icon's own size, whatever the layout gives it.
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("appIcon"));
  icon->setPixmap(AppIcon().pixmap(32, 32));
  // Only the corner is in dialog units; the size stays in pixels to match the 32 by 32 pixmap, so
  // another font moves the icon without resizing its label.
  icon->setGeometry(QRect(du.point(14, 14), QSize(32, 32)));

  // The minor number takes two digits here: version 1.4 reads "Version 1.04".
  const QString version = QStringLiteral("Doduvazur, Version %1.%2")
                              .arg(DORAVIZ_VERSION_MAJOR)
                              .arg(DORAVIZ_VERSION_MINOR, 2, 10, QLatin1Char('0'));
  auto* name = new QLabel(version, this);
  name->setObjectName(QStringLiteral("versionText"));
  name->setTextFormat(Qt::PlainText);  // shown as written, no mnemonic
  name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  name->setGeometry(du.rect(42, 14, 114, 8));

  auto* copyright = new QLabel(QStringLiteral("Copyright (C) 2026"), this);
  copyright->setObjectName(QStringLiteral("copyrightText"));
  copyright->setTextFormat(Qt::PlainText);
  copyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  copyright->setGeometry(du.rect(42, 26, 114, 8));

  QPushButton* ok = DefaultOkButton(this);
  ok->setGeometry(du.rect(113, 41, 50, 14));
  // accept() hides the dialog and ends its exec().
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace doraviz::ui
