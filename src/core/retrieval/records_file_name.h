#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>


namespace doraviz {

// `text` (UTF-8) made safe as (part of) a file name on Windows and on Linux alike: each of < > : "
// / \ | ? * and each control character (U+0080..U+009F too) becomes '_', and so does every dot or
// blank at its end (Windows drops those). An empty text becomes "_". Other characters, non-ASCII
// ones included, stay.
std::string SafeFileNamePart(std::string_view text);

// The local time `at` as the files of a run of several boards carry it: "YYYYMMDD-HHMMSS".
std::string FileTimeStamp(const std::tm& at);

// The records file of one board in an upload of several: "<type>_<port>_<YYYYMMDD-HHMMSS>.csv",
// the board's type name (StatusFileTypeName: "unknown" for a status that was not understood), the
// port's file name and the local time `at`, each part made safe. Other files of one board among
// several (the firmware trace) are named alike with their `extension`.
std::string RecordsFileName(std::string_view typeName, std::string_view port, const std::tm& at,
                            std::string_view extension = ".csv");

// The port part of each port's file name among several boards' files, made safe; two ports whose
// parts would meet (ttyUSB0 in two folders) keep apart as "ttyUSB0" and "ttyUSB0-2".
std::vector<std::string> PortLabels(const std::vector<std::string>& ports);

// `path` (UTF-8), or, where it or its partial file (PartialFileName) is there already, even as a
// dangling link, the first of "NAME-2.EXT", "NAME-3.EXT", ... of which neither is: a run of every
// board never replaces a file, and a board's records never meet another run's.
std::string UnusedRecordsPath(const std::string& path);

// `path`, or, where anything stands at that name already (a file, a folder, a link, to nothing
// too), the first free one of "NAME-2.EXT", "NAME-3.EXT", ...: a run never replaces a file nor
// makes one where a link points.
std::string UnusedPath(const std::string& path);

// The UTF-8 path of the file `name` in `folder`.
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace doraviz
