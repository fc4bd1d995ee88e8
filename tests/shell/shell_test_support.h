// Shared pieces of the shell tests: the application, the waits of tests/support/qt_wait.h, and a
// frame that writes down what the route controller does to it.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "shell/frame_pai.h"
#include "shell/frame_registry.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_wait.h"

namespace quenbal::shell::test {

using Log = std::vector<std::string>;

using ::quenbal::test::Animating;
using ::quenbal::test::RunQueuedSteps;
using ::quenbal::test::TimerMark;
using ::quenbal::test::WaitFor;

// A screen that logs its events as "NAME:event".
class ProbeFrame : public TFrmPai {
  public:
    ProbeFrame(std::string name, Log* log, QWidget* owner = nullptr)
        : TFrmPai(owner), name_(std::move(name)), log_(log) {
        setObjectName(QString::fromStdString(name_));
        Write("created");
        const auto enter = OnEnter;
        OnEnter = [this, enter] {
            enter();
            Write("enter");
        };
        OnExit = [this] { Write("exit"); };
    }
    void setParams(const json::Value& params) override {
        lastParams = params;
        Write("setParams");
    }
    void LoadLayout() override {
        TFrmPai::LoadLayout();
        Write("LoadLayout");
    }
    json::Value lastParams;

  private:
    void Write(const char* what) {
        if (log_ != nullptr) {
            log_->push_back(name_ + ":" + what);
        }
    }
    std::string name_;
    Log* log_;
};

// The login and charge screens as probes, registered for the life of the object.
class ProbeScreens {
  public:
    explicit ProbeScreens(Log* log) {
        RegisterFrameClass("TFrmLogin",
                           [log](QWidget* o) -> QWidget* { return new ProbeFrame("LOGIN", log, o); });
        RegisterFrameClass("TFrmCobranca",
                           [log](QWidget* o) -> QWidget* { return new ProbeFrame("COB", log, o); });
    }
    ~ProbeScreens() {
        UnregisterFrameClass("TFrmLogin");
        UnregisterFrameClass("TFrmCobranca");
    }
    ProbeScreens(const ProbeScreens&) = delete;
    ProbeScreens& operator=(const ProbeScreens&) = delete;
};

class QtTest : public ::testing::Test {
  protected:
    // In the constructor, so fixtures may hold widgets as members.
    QtTest() {
        quenbal::test::EnsureApplication();
        QApplication::setQuitOnLastWindowClosed(false);  // windows come and go between tests
    }
};

}  // namespace quenbal::shell::test
