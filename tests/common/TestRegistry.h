#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Test classes register themselves; the area's executable runs them all.
namespace TestRegistry {

using Factory = std::function<std::unique_ptr<QObject>()>;
std::vector<std::pair<const char*, Factory>>& All();

struct Registrar
{
    Registrar(const char* name, Factory factory) { All().emplace_back(name, std::move(factory)); }
};

} // namespace TestRegistry

#define KPB_REGISTER_TEST(Class)                                                                             \
    static const TestRegistry::Registrar registrar_##Class(#Class, [] { return std::make_unique<Class>(); })
