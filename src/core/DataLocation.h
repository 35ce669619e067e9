#pragma once

#include <QString>

// Where the program's data lives: the folder "Data" beside the executable,
// holding Data.mdb, Config.ini and Template/. Tests point it at a copy.
namespace DataLocation {

// Folder that contains "Data"; the executable's folder unless set.
QString AppFolder();
void SetAppFolder(const QString& folder);

QString DataFolder();     // <app>/Data
QString DatabaseFile();   // <app>/Data/Data.mdb
QString ConfigFile();     // <app>/Data/Config.ini
QString TemplateFolder(); // <app>/Data/Template

} // namespace DataLocation
