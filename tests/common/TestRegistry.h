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

} // namespace TestRegistry

#define KPB_REGISTER_TEST(Class)                                                                             \
    static const TestRegistry::Registrar registrar_##Class(#Class, [] { return std::make_unique<Class>(); })

// A class of store-level tests, run on the embedded file and on a server.
#define KPB_REGISTER_STORE_TEST(Class)                                                                       \
    static const TestRegistry::Registrar registrar_##Class(                                                  \
        #Class, [] { return std::make_unique<Class>(); }, true)
