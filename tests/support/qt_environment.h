// One QApplication for a whole Qt test program, made before the first test and destroyed after
// the last, while Qt's own globals still exist. A test program registers it once:
//
//   [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new orvane::test::QtEnvironment);
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace orvane::test {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = new QApplication(argc_, argv_); }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  int argc_ = 1;
  char name_[16] = "qt-test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

}  // namespace orvane::test
