// The hand-over between a sync thread and the main thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <stdexcept>
#include <thread>

#include "fernlink/scheduler/fSyncManager.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/scheduler/uSynchronize.h"
#include "platform/outlook/host/host.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread_id.h"
#include "tests/fernlink/scheduler/scheduler_support.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {
namespace {

TEST(SynchronizeTest, CallsRunOnTheMainThreadAndTheirExceptionsReachTheCaller) {
    TSynchronizeHook hook;
    const win::DWORD main = win::GetCurrentThreadId();
    SetWakeMainThread([main] { win::PostThreadMessage(main, 0, 0, 0); });
    win::DWORD ranOn = 0;
    std::string caught;
    bool done = false;
    std::thread worker([&] {
        Synchronize([&] { ranOn = win::GetCurrentThreadId(); });
        try {
            Synchronize([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    // The worker cannot go on until the main thread takes its calls.
    EXPECT_TRUE(RunUntil([&] {
        CheckSynchronize();
        return done;
    }));
    worker.join();
    SetWakeMainThread({});
    EXPECT_EQ(ranOn, main);
    EXPECT_EQ(caught, "refused");
}

TEST(SynchronizeTest, StatusLineAndFractionAreNeverSeenHalfWritten) {
    fl::test::TempDir dir;
    outlook::Host host(dir / "desktop");
    ASSERT_TRUE(host.OpenProfile("Outlook").ok());
    ASSERT_TRUE(host.AddStore("Box A").ok());
    constexpr int kSteps = 3000;
    TRecordingEngine engine;
    engine.SetRealSync(false);
    // Long texts, so that a torn copy would show.
    const auto text = [](int step) {
        return std::string(200, 'a' + step % 26) + std::to_string(step);
    };
    engine.Before("Calendar", [&](TProgress* progress) {
        for (int step = 0; step <= kSteps; ++step)
            progress->SetStatus(text(step), static_cast<float>(step) / kSteps);
    });
    TSyncManager manager(host.Session(), engine.Engine());
    manager.ShowWindow();

    int checks = 0;
    int torn = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] {
        const auto queue = manager.Queue();
        if (queue.empty() || queue.front()->StatusText == "Queued") return;
        const TSyncThread* thread = queue.front();
        const int step = static_cast<int>(thread->Fraction * kSteps + 0.5f);
        if (thread->StatusText != text(step)) ++torn;
        ++checks;
        manager.Window().lvList->viewport()->repaint();
    });
    painter.start(0);

    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    ASSERT_TRUE(host.OpenFolder("Box A/Calendar", store, folder).ok());
    manager.QueueFolderSync(store.get(), folder.get(), false);
    ASSERT_TRUE(RunUntil([&] { return manager.Queue().empty(); }));
    EXPECT_EQ(engine.Finished().size(), 1u);
    EXPECT_GT(checks, 0);
    EXPECT_EQ(torn, 0);
}

TEST(ProgressCellTest, FilledPartFollowsTheFraction) {
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
    struct Row {
        float fraction;
        int filled;  // columns in the highlight colour, of 40
    };
    for (const Row& row :
         {Row{0.0f, 0}, Row{0.25f, 10}, Row{0.5f, 20}, Row{0.999f, 39}, Row{1.0f, 40}}) {
        SCOPED_TRACE(row.fraction);
        const QImage cell = DrawProgressCell(QSize(40, 10), row.fraction, palette).toImage();
        for (int x = 0; x < 40; ++x) {
            for (int y = 0; y < 10; ++y) {
                const bool lit = x < row.filled && y >= 2 && y < 8;
                ASSERT_EQ(QColor(cell.pixel(x, y)), lit ? QColor(Qt::blue) : QColor(Qt::white))
                    << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace fernlink::test
