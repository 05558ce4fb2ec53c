// The window's busy rule: a handler started by a click that arrives while another one
// waits in the event pump is refused; a handler the running one calls itself runs.

#include "ui/BusyGuard.h"
#include "q7test/Fakes.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using q7::ui::BusyGuard;

namespace {

// A handler "waits" by processing events through the guard's pump; whatever the test
// queued for that moment runs there, as a click would.
struct World {
    q7test::FakePump pump;
    BusyGuard guard{pump};
    std::string trace;

    // Leaves its name in the trace when the guard lets it in and name-refused when Run returns
    // false. The name is written before the body runs, so the trace shows the order in which
    // handlers were entered.
    void Handler(const char* name, const std::function<void()>& body = {}) {
        if (!guard.Run([&] {
                trace += name;
                trace += ' ';
                if (body)
                    body();
            }))
            trace += std::string(name) + "-refused ";
    }
    // Pumps through guard.Pump() and not through pump itself, since that is how the guard learns
    // that a handler is waiting. The callback is cleared afterwards so that a later pump does not
    // repeat the click.
    void Wait(const std::function<void()>& meanwhile) {
        pump.onPump = meanwhile;
        guard.Pump().ProcessEvents();
        pump.onPump = nullptr;
    }
};

struct Case {
    const char* name;
    std::function<void(World&)> run;
    const char* trace;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"a click while a handler waits is refused",
         [](World& w) { w.Handler("A", [&] { w.Wait([&] { w.Handler("B"); }); }); },
         "A B-refused "},
        {"the handler's own handlers run",
         [](World& w) {
             w.Handler("A", [&] {
                 w.Handler("B");
                 w.Handler("C");
             });
         },
         "A B C "},
        {"a click while a nested handler waits is refused",
         [](World& w) {
             // The handler that waits is B, called by A: the refusal has to hold at any depth, not
             // just for the outermost handler.
             w.Handler("A", [&] { w.Handler("B", [&] { w.Wait([&] { w.Handler("C"); }); }); });
         },
         "A B C-refused "},
        {"after a handler ends the next click runs",
         [](World& w) {
             w.Handler("A");
             w.Handler("B", [&] { w.Wait([&] { w.Handler("C"); }); });
             // D runs only if the end of B, with a refused click inside it, left the guard free.
             w.Handler("D");
         },
         "A B C-refused D "},
        {"a handler started inside the pump while idle owns the guard there",
         [](World& w) {
             // Here the pump runs with no handler active, so A is let in although events are being
             // processed. Once A is running the usual rule holds: B is its own call, C a click
             // during its wait.
             w.Wait([&] {
                 w.Handler("A", [&] {
                     w.Handler("B");
                     w.Wait([&] { w.Handler("C"); });
                 });
             });
         },
         "A B C-refused "},
    };
    return cases;
}

} // namespace

class BusyGuardTest : public QObject {
    Q_OBJECT

  private slots:
    void followsTheWindowsRule_data() {
        QTest::addColumn<int>("index");
        // Rows carry the index, which spares Case a metatype declaration.
        for (std::size_t i = 0; i < Cases().size(); ++i)
            QTest::newRow(Cases()[i].name) << static_cast<int>(i);
    }
    void followsTheWindowsRule() {
        QFETCH(int, index);
        const Case& c = Cases()[static_cast<std::size_t>(index)];
        World w;
        c.run(w);
        QCOMPARE(QString::fromStdString(w.trace), QString(c.trace));
        // A refusal or a nested call must not leave the guard taken after the last handler has
        // returned.
        QVERIFY(!w.guard.Busy());
        QVERIFY(!w.guard.Refuses());
    }
};

QTEST_GUILESS_MAIN(BusyGuardTest)
#include "BusyGuardTest.moc"
