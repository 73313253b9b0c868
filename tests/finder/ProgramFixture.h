// The whole program run through RunApplication on a thread of its own, on the
// headless driver, with a temporary drive tree and configuration folder (so a
// profile of its own). Message boxes are answered by answer_ and remembered;
// every modal loop that starts is remembered, the main window's first.
#pragma once

#include "finder/MainWindow.h"
#include "platform/controls.h"
#include "platform/prf.h"
#include "platform/win.h"
#include "shell/Startup.h"
#include "support/DriveFixture.h"
#include "testing/TestKit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ProgramFixture : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        testkit::AnswerMessageBoxes(
            [this](const testkit::MessageBoxShown& box)
            {
                std::lock_guard lock(mutex_);
                boxes_.push_back(box.text);
                return answer_.load();
            });
        testkit::AnswerModal(
            [this](HWND window, ULONG msgf)
            {
                if (msgf != MSGF_DIALOGBOX)
                {
                    return;
                }
                std::lock_guard lock(mutex_);
                modals_.push_back(window);
                seen_.notify_all();
            });
    }

    void TearDown() override
    {
        if (program_.joinable())
        {
            WinPostMsg(frame_, WM_CLOSE, MPVOID, MPVOID);
            program_.join();
        }
        testkit::ClearAnswers();
        DriveFixture::TearDown();
    }

    // The tree as T: and the test program's directory (with the message
    // file) as U:; the program starts with no start paths.
    void MapTreeWithoutStartPaths()
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        WriteDriveFile("T: " + Native("") + "\nU: " + self + "\n");
        SHORT off = 0;
        ASSERT_TRUE(
            PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "AllDrvsOnInit", &off, sizeof off));
    }

    // Starts the program and waits for its main window's modal loop.
    void Start()
    {
        {
            std::lock_guard lock(mutex_);
            modals_.clear();
        }
        exitCode_ = -1;
        program_ = std::thread(
            [this]()
            {
                WinInitialize(0);
                char name[] = "tandrel";
                char* argv[] = {name, nullptr};
                exitCode_ = RunApplication(1, argv);
            });
        frame_ = WaitModal(0);
        ASSERT_NE(frame_, 0u);
        client_ = WinWindowFromID(frame_, FID_CLIENT);
        notebook_ = WinWindowFromID(client_, kMainNotebookId);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    HWND WaitModal(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        seen_.wait_for(lock, std::chrono::seconds(20), [&]() { return modals_.size() > index; });
        return modals_.size() > index ? modals_[index] : 0;
    }

    int Join()
    {
        program_.join();
        return exitCode_;
    }

    int Close()
    {
        WinPostMsg(frame_, WM_CLOSE, MPVOID, MPVOID);
        return Join();
    }

    ULONG TopPage() const
    {
        return LONGFROMMR(WinSendMsg(notebook_, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_TOP, 0)));
    }

    std::mutex mutex_;
    std::condition_variable seen_;
    std::vector<HWND> modals_;
    std::vector<std::string> boxes_;
    std::atomic<USHORT> answer_{MBID_OK};
    std::thread program_;
    int exitCode_ = -1;
    HWND frame_ = 0;
    HWND client_ = 0;
    HWND notebook_ = 0;
};
