#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "app/settings/InsetReadingView.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

using BoundInset = testing::BoundValue<double>;

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(InsetReadingView, TheRealMeasureIsZero) {
  QWidget window;
  window.resize(400, 300);
  auto* reader = new InsetReadingView(&window);
  BoundInset inset{12, {}};
  reader->setInsetBinding(inset.binding());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  EXPECT_EQ(linuxTitlebarInset(window), 0);
  EXPECT_EQ(inset.writes, std::vector<double>{0});
}

TEST(InsetReadingView, MeasuresOnEnteringAWindowAndOnItsResizesDeliveringTheLastValueOnce) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A measure that reports a taller titlebar the wider the window is.
  const auto measure = [](const QWidget& w) { return w.width() >= 500 ? 52.0 : 28.0; };
  BoundInset inset;

  auto* reader = new InsetReadingView;
  reader->setMeasure(measure);
  reader->setInsetBinding(inset.binding());
  reader->setParent(&window);
  EXPECT_EQ(reader->pendingValue(), 28);
  window.resize(600, 300);  // in the same turn
  EXPECT_EQ(reader->pendingValue(), 52);
  EXPECT_TRUE(inset.writes.empty());
  settle();
  EXPECT_EQ(inset.writes, std::vector<double>{52});

  window.resize(700, 300);  // the same inset: nothing written
  settle();
  EXPECT_EQ(inset.writes, std::vector<double>{52});

  BoundInset newer{52, {}};
  reader->setInsetBinding(newer.binding());
  window.resize(400, 300);
  settle();
  EXPECT_EQ(newer.writes, std::vector<double>{28});
  EXPECT_EQ(inset.writes, std::vector<double>{52});
}

TEST(InsetReadingView, RemovedFromItsWindowStillDeliversButDestroyedDeliversNothing) {
  QWidget window;
  const auto measure = [](const QWidget&) { return 40.0; };
  BoundInset inset;

  auto* reader = new InsetReadingView;
  reader->setMeasure(measure);
  reader->setInsetBinding(inset.binding());
  reader->setParent(&window);
  reader->setParent(nullptr);  // out of the window before the delivery
  settle();
  EXPECT_EQ(inset.writes, std::vector<double>{40});
  // Outside a window nothing is measured.
  reader->resize(10, 10);
  settle();
  EXPECT_EQ(inset.writes, std::vector<double>{40});

  BoundInset other;
  reader->setInsetBinding(other.binding());
  reader->setParent(&window);
  EXPECT_EQ(reader->pendingValue(), 40);
  delete reader;
  settle();
  EXPECT_TRUE(other.writes.empty());

  // The window no longer reports to a destroyed reader.
  window.resize(300, 300);
  settle();
}

}  // namespace
}  // namespace zorvan::settings
