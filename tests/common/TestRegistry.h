#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Test classes register themselves; the area's executable runs them all.
namespace TestRegistry {

using Factory = std::function<std::unique_ptr<QObject>()>;

struct Entry
{
    const char* name;
    Factory factory;
    // Runs on both stores: once more on the server store (KPB_TEST_STORE=postgresql).
    bool bothStores = false;
};
std::vector<Entry>& All();

struct Registrar
{
    Registrar(const char* name, Factory factory, bool bothStores = false)
    {
        All().push_back({name, std::move(factory), bothStores});
    }
};

// A part a test executable plays as a second program that a test starts
// ("--role NAME ARGS…" instead of running tests): a desk beside the test.
// Returns the exit status.
using Role = std::function<int(const QStringList& args)>;
std::vector<std::pair<const char*, Role>>& Roles();

struct RoleRegistrar
{
    RoleRegistrar(const char* name, Role role) { Roles().emplace_back(name, std::move(role)); }
};

} // namespace TestRegistry

#define KPB_REGISTER_TEST(Class)                                                                             \
    static const TestRegistry::Registrar registrar_##Class(#Class, [] { return std::make_unique<Class>(); })

// A class of store-level tests, run on the embedded file and on a server.
#define KPB_REGISTER_STORE_TEST(Class)                                                                       \
    static const TestRegistry::Registrar registrar_##Class(                                                  \
        #Class, [] { return std::make_unique<Class>(); }, true)
