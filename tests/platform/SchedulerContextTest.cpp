#include "platform/QtScheduler.h"
#include "support/FakeScheduler.h"
#include "support/TimerMarker.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using velmo::Scheduler;
using namespace std::chrono_literals;

// One scheduler under test and the way to let its time pass: the fake's clock moves, the Qt one's event loop runs
// until its timers of that length have fired.
struct SchedulerUnderTest {
    const char* name;
    std::function<std::unique_ptr<Scheduler>()> make;
    std::function<void(Scheduler&, Scheduler::Duration)> pass;
};

const SchedulerUnderTest schedulersUnderTest[] = {
    { "QtScheduler", [] { return std::make_unique<velmo::QtScheduler>(); },
        [](Scheduler&, Scheduler::Duration time) { ASSERT_TRUE(velmo::test::waitPastTimersOf(int(time.count()))); } },
    { "FakeScheduler", [] { return std::make_unique<velmo::test::FakeScheduler>(); },
        [](Scheduler& scheduler, Scheduler::Duration time) {
            static_cast<velmo::test::FakeScheduler&>(scheduler).advance(time);
        } },
};

// What ran, in order, and whether the tasks' captures are still held.
struct SchedulerRun {
    QStringList ran;
    std::shared_ptr<int> capture = std::make_shared<int>(0);
    std::function<void()> task(const QString& name)
    {
        return [this, name, held = capture] { ran.append(name); };
    }
};

struct SchedulerContextCase {
    const char* name;
    // Schedules on `scheduler` with contexts it makes and destroys as the case needs; returns what must have run.
    std::function<QStringList(Scheduler&, SchedulerRun&, std::function<void(Scheduler::Duration)> pass)> play;
};

const SchedulerContextCase schedulerContextCases[] = {
    { "a task whose context is destroyed before it is due never runs",
        [](Scheduler& scheduler, SchedulerRun& run, auto pass) {
            QObject living;
            auto* doomed = new QObject;
            scheduler.after(20ms, doomed, run.task(QStringLiteral("doomed")));
            scheduler.after(20ms, &living, run.task(QStringLiteral("living")));
            delete doomed;
            pass(40ms);
            return QStringList { QStringLiteral("living") };
        } },
    { "tasks of living contexts run by time, those due together in the order given",
        [](Scheduler& scheduler, SchedulerRun& run, auto pass) {
            QObject first, second;
            scheduler.after(30ms, &first, run.task(QStringLiteral("c")));
            scheduler.after(10ms, &second, run.task(QStringLiteral("a")));
            scheduler.after(10ms, &first, run.task(QStringLiteral("b")));
            pass(50ms);
            return QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
        } },
    { "a task that destroys the context of another due with it stops that one",
        [](Scheduler& scheduler, SchedulerRun& run, auto pass) {
            QObject living;
            auto* doomed = new QObject;
            scheduler.after(10ms, &living, [&run, doomed] {
                run.ran.append(QStringLiteral("destroyer"));
                delete doomed;
            });
            scheduler.after(10ms, doomed, run.task(QStringLiteral("doomed")));
            scheduler.after(10ms, &living, run.task(QStringLiteral("after")));
            pass(30ms);
            return QStringList { QStringLiteral("destroyer"), QStringLiteral("after") };
        } },
    { "a cancelled task never runs, and the others of its context still do",
        [](Scheduler& scheduler, SchedulerRun& run, auto pass) {
            QObject context;
            const Scheduler::TaskId dropped = scheduler.after(10ms, &context, run.task(QStringLiteral("dropped")));
            scheduler.after(10ms, &context, run.task(QStringLiteral("kept")));
            scheduler.cancel(dropped);
            scheduler.cancel(dropped); // a second cancel is harmless
            pass(30ms);
            return QStringList { QStringLiteral("kept") };
        } },
    { "a context destroyed after its task ran leaves later tasks of new contexts alone",
        [](Scheduler& scheduler, SchedulerRun& run, auto pass) {
            auto* context = new QObject;
            scheduler.after(5ms, context, run.task(QStringLiteral("first")));
            pass(15ms);
            delete context;
            QObject next;
            scheduler.after(5ms, &next, run.task(QStringLiteral("second")));
            pass(15ms);
            return QStringList { QStringLiteral("first"), QStringLiteral("second") };
        } },
    { "no task runs earlier than its delay, at a second and at five seconds",
        [](Scheduler& scheduler, SchedulerRun& run, auto pass) {
            // Tasks are started at several phases of the clock's second: a timer that rounds its deadline to a
            // nearby boundary runs at least one of them early.
            QObject context;
            QStringList expected;
            const Scheduler::Duration start = scheduler.now();
            Scheduler::Duration last { 0 };
            for (const Scheduler::Duration delay : { 1000ms, 5000ms }) {
                for (int phase = 0; phase < 8; ++phase) {
                    const Scheduler::Duration due = delay + phase * 53ms;
                    const QString name = QStringLiteral("%1 ms").arg(due.count());
                    scheduler.after(due, &context, [&run, &scheduler, start, due, name] {
                        const Scheduler::Duration early = due - (scheduler.now() - start);
                        run.ran.append(
                            early.count() > 0 ? QStringLiteral("%1, %2 ms early").arg(name).arg(early.count()) : name);
                    });
                    expected.append(name);
                    last = due;
                }
            }
            pass(last);
            return expected;
        } },
};

// A task is bound to its context: it runs only while the context lives, and is forgotten (its captures let go)
// once the context is destroyed, on the program's scheduler and on the fake alike.
TEST(SchedulerContextTest, TasksRunOnlyWhileTheirContextLives)
{
    for (const SchedulerUnderTest& under : schedulersUnderTest) {
        for (const SchedulerContextCase& c : schedulerContextCases) {
            SCOPED_TRACE(std::string(under.name) + ": " + c.name);
            const std::unique_ptr<Scheduler> scheduler = under.make();
            SchedulerRun run;
            const QStringList expected = c.play(
                *scheduler, run, [&under, &scheduler](Scheduler::Duration time) { under.pass(*scheduler, time); });
            EXPECT_EQ(run.ran.join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString());
            // Nothing is still held for the tasks that ran, were cancelled or lost their context.
            EXPECT_EQ(run.capture.use_count(), 1);
        }
    }
}

// The program's scheduler lets go of a task as soon as its context goes, not only when the task falls due.
TEST(SchedulerContextTest, TheQtSchedulerForgetsATaskWhenItsContextGoes)
{
    velmo::QtScheduler scheduler;
    auto held = std::make_shared<int>(0);
    auto* context = new QObject;
    scheduler.after(std::chrono::hours(1), context, [held] { ++*held; });
    EXPECT_EQ(held.use_count(), 2);
    delete context;
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
