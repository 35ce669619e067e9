#pragma once

#include "core/ConfigKeys.h"

#include <QString>

// Config.ini with the semantics of a Windows INI file: section and key names
// match without regard to letter case, a value is read without the blanks
// around it and without one pair of matching quotes around the whole of it,
// the first of duplicate sections or keys wins. A file written anew is
// readable by its owner only. Every read sees the file as it
// is now; every write replaces the file atomically. Errors are swallowed and
// give the documented result. The file is UTF-8; a file that is not valid
// UTF-8 is read as GB18030.
namespace IniHelper {

// The file name "Data\Config.ini" (or "Data/Config.ini") means the settings
// file beside the executable; any other name is used as it is.
QString ResolveFile(const QString& fileName);

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName = ConfigKeys::ConfigFileName);
int ReadIniInteger(const QString& section, const QString& key, int defaultValue,
                   const QString& fileName = ConfigKeys::ConfigFileName);
bool ReadIniBool(const QString& section, const QString& key, bool defaultValue,
                 const QString& fileName = ConfigKeys::ConfigFileName);
bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName = ConfigKeys::ConfigFileName);
bool WriteIniInteger(const QString& section, const QString& key, int value,
                     const QString& fileName = ConfigKeys::ConfigFileName);
bool WriteIniBool(const QString& section, const QString& key, bool value,
                  const QString& fileName = ConfigKeys::ConfigFileName);

// How a value reaches the file. Synced: the whole file written beside,
// flushed to the disk and renamed over, so a crash leaves the old file or
// the new one. InPlace, for a value written at every receipt whose loss in
// a crash costs nothing (the running number: the store's look-up moves past
// a number in use): a value as long as the old one is written over it in
// place without waiting for the disk, anything else as Synced.
enum class Durability
{
    Synced,
    InPlace,
};

// Typed access to the keys of section "Main".
QString Read(const ConfigKeys::TextKey& key);
int Read(const ConfigKeys::IntKey& key);
bool Read(const ConfigKeys::BoolKey& key);
bool Write(const ConfigKeys::TextKey& key, const QString& value, Durability durability = Durability::Synced);
bool Write(const ConfigKeys::IntKey& key, int value);
bool Write(const ConfigKeys::BoolKey& key, bool value);

// Integer text as the settings file knows it: optional blanks and sign,
// decimal digits or "0x"/"$" and hexadecimal digits, within 32 bits.
bool ParseIniInteger(const QString& text, int* value);

} // namespace IniHelper
