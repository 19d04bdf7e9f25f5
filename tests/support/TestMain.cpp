// The tests below the window toolkit run inside a QCoreApplication: they draw nothing, and so
// link nothing of Qt Gui or Widgets.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
