#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/AppStartup.h"

#include <QApplication>
#include <QTest>

namespace TestRegistry {
std::vector<Entry>& All()
{
    static std::vector<Entry> tests;
    return tests;
}
std::vector<std::pair<const char*, Role>>& Roles()
{
    static std::vector<std::pair<const char*, Role>> roles;
    return roles;
}
} // namespace TestRegistry

// Runs every registered test class; on the server store (KPB_TEST_STORE=
// postgresql) only the store-level ones. Arguments after "--only Name" limit
// the run to one class; the rest go to Qt Test as usual.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppStartup::InitApplication(app);
    TestSupport::FakeUi fakeUi;
    SetUi(&fakeUi);

    QStringList args = QCoreApplication::arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--role")) {
        for (const auto& [name, role] : TestRegistry::Roles()) {
            if (args.at(2) == QLatin1String(name)) {
                const int status = role(args.mid(3));
                SetUi(nullptr);
                return status;
            }
        }
        return 2;
    }
    QString only;
    const qsizetype at = args.indexOf(QStringLiteral("--only"));
    if (at >= 0 && at + 1 < args.size()) {
        only = args.at(at + 1);
        args.remove(at, 2);
    }

    int failures = 0;
    const bool onServer = TestSupport::OnServer();
    for (const auto& [name, factory, bothStores] : TestRegistry::All()) {
        if (!only.isEmpty() && only != QLatin1String(name))
            continue;
        if (onServer && !bothStores)
            continue;
        std::unique_ptr<QObject> test = factory();
        fakeUi.reset();
        failures += QTest::qExec(test.get(), args);
    }
    TestSupport::TestServer::StopIfStarted();
    SetUi(nullptr);
    return failures == 0 ? 0 : 1;
}
