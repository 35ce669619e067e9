// Builds a fresh database file from SQL scripts. Used by the build only: the
// program itself never creates a table.
//
//   kpb_mkdb <output.db> <script.sql>...
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Reads the whole script into memory and passes it to sqlite3_exec, which runs its statements in
// order. The first failing statement stops the script, its message is printed, and false makes
// main roll back.
static bool runScript(sqlite3* db, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kpb_mkdb: cannot read %s\n", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    char* err = nullptr;
    if (sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "kpb_mkdb: %s: %s\n", path, err ? err : "unknown error");
        sqlite3_free(err);
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kpb_mkdb <output.db> <script.sql>...\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    // Deletes any temporary file left by an earlier failed run, so the scripts always start on an
    // empty database.
    std::remove(tmp.c_str());

    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "kpb_mkdb: cannot create %s\n", tmp.c_str());
        return 1;
    }
    bool ok = true;
    // All the scripts share one transaction, so a failure in a later script also undoes the tables
    // made by earlier ones.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 2; i < argc && ok; ++i)
        ok = runScript(db, argv[i]);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!ok) {
        std::remove(tmp.c_str());
        return 1;
    }
    // The file is made readable and writable by its owner only. It then takes the output's name in
    // one rename, so the output is never a half-built file.
    chmod(tmp.c_str(), S_IRUSR | S_IWUSR);
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "kpb_mkdb: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
