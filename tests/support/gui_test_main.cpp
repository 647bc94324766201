// main() of the window tests: offscreen QApplication on a private environment.
#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char **argv)
{
    qmtest::usePrivateEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
