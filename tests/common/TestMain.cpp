#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/AppStartup.h"

#include <QApplication>
#include <QTest>

namespace TestRegistry {
std::vector<std::pair<const char*, Factory>>& All()
{
    static std::vector<std::pair<const char*, Factory>> tests;
    return tests;
}
} // namespace TestRegistry

// Runs every registered test class. Arguments after "--only Name" limit the
// run to one class; the rest go to Qt Test as usual.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppStartup::InitApplication(app);
    TestSupport::FakeUi fakeUi;
    SetUi(&fakeUi);

    QStringList args = QCoreApplication::arguments();
    QString only;
    const qsizetype at = args.indexOf(QStringLiteral("--only"));
    if (at >= 0 && at + 1 < args.size()) {
        only = args.at(at + 1);
        args.remove(at, 2);
    }

    int failures = 0;
    for (const auto& [name, factory] : TestRegistry::All()) {
        if (!only.isEmpty() && only != QLatin1String(name))
            continue;
        std::unique_ptr<QObject> test = factory();
        fakeUi.reset();
        failures += QTest::qExec(test.get(), args);
    }
    SetUi(nullptr);
    return failures == 0 ? 0 : 1;
}
