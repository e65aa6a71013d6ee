// The test program's one QApplication: made before the first test and destroyed after the
// last, while Qt's own globals still exist (a static QApplication would die after them and
// crash the exit).
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[10] = "test_skin";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace orvane::test
