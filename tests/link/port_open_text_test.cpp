// A port that does not open: the words the operator reads for each kind of
// refusal on each system, with the system's own text kept for the log.
#include <gtest/gtest.h>

#include <QStringList>

#include "link/port_open_text.h"

namespace {

using qm::link::PortOpenError;
using qm::link::PortOpenResult;
using qm::link::PortSystem;

// One refusal with the phrases its message must and must not hold. Checking phrases rather than
// whole messages leaves the wording around them free to change.
struct WordsCase {
    const char *name;
    PortOpenError kind;
    PortSystem system;
    const char *systemText;
    QStringList boxHas;     // facts the box must state
    // Mostly the system's own text, which belongs in the log, and the remedy for a different
    // cause, which would send the operator the wrong way.
    QStringList boxHasNot;  // what must not be there
};

// Decodes narrow literals explicitly as UTF-8, so the Chinese phrases compare as characters.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The same PermissionRefused kind needs different advice on each system: on Unix the dialout group
// and a new login, on Windows closing the program that holds the port. The system is therefore
// passed in, which lets both be checked on either one.
TEST(PortOpenWords, EachKindNamesItsCauseAndRemedy)
{
    const WordsCase cases[] = {
        {"permission on Linux: the dialout group, by command, then a new login", PortOpenError::PermissionRefused,
         PortSystem::Unix, "Permission denied",
         {utf8("無法開啟序列埠 COM5"), utf8("權限"), utf8("dialout 群組"), utf8("sudo usermod -aG dialout alice"),
          utf8("登出")},
         {utf8("Permission denied"), utf8("關閉")}},
        {"access denied on Windows: another program may hold the port", PortOpenError::PermissionRefused,
         PortSystem::Windows, "Access is denied.",
         {utf8("無法開啟序列埠 COM5"), utf8("拒絕存取"), utf8("其他程式"), utf8("請關閉使用這個序列埠的程式")},
         {utf8("dialout"), utf8("Access is denied.")}},
        {"not found: the cable and the port box", PortOpenError::NotFound, PortSystem::Unix,
         "No such file or directory", {utf8("無法開啟序列埠 COM5"), utf8("找不到"), utf8("「輸出選擇」")},
         {utf8("No such file")}},
        {"held by another program: close it", PortOpenError::Busy, PortSystem::Unix, "Resource temporarily unavailable",
         {utf8("無法開啟序列埠 COM5"), utf8("正被其他程式使用"), utf8("請關閉使用這個序列埠的程式")}, {utf8("dialout")}},
        {"another cause: the system's own words", PortOpenError::Other, PortSystem::Windows, "The device is not ready.",
         {utf8("無法開啟序列埠 COM5"), utf8("The device is not ready.")}, {}},
    };
    for (const WordsCase &c : cases) {
        const PortOpenResult result{.error = c.kind, .errorString = c.systemText};
        // The user's name goes into the command the operator is to type, so "alice" must appear in
        // the usermod line.
        const qm::link::PortOpenWords words =
            qm::link::portOpenWords(result, QStringLiteral("COM5"), QStringLiteral("alice"), c.system);
        for (const QString &fact : c.boxHas)
            EXPECT_TRUE(words.box.contains(fact)) << c.name << ": " << fact.toStdString() << " in\n"
                                                  << words.box.toStdString();
        // Only the Other kind shows the system's text in the box, as there is no better
        // explanation to give; its list of absent phrases is empty.
        for (const QString &absent : c.boxHasNot)
            EXPECT_FALSE(words.box.contains(absent)) << c.name << ": " << absent.toStdString() << " in\n"
                                                     << words.box.toStdString();
        EXPECT_TRUE(words.log.startsWith(utf8("無法開啟序列埠 COM5"))) << c.name << ": " << words.log.toStdString();
        // The log line ends with a full-width colon and the system's text, for every kind,
        // including those whose box leaves that text out.
        EXPECT_TRUE(words.log.endsWith(utf8("：") + utf8(c.systemText))) << c.name << ": the system's words kept, "
                                                                        << words.log.toStdString();
    }
}

TEST(PortOpenWords, NoPortChosenAndAPortThatOpened)
{
    // The error kind is the same NotFound as for a missing device; the empty port name is what
    // selects the "no port chosen" words. With no system text to add, the log is that sentence
    // alone, without a trailing colon.
    const PortOpenResult notChosen{.error = PortOpenError::NotFound, .errorString = {}};
    const qm::link::PortOpenWords words = qm::link::portOpenWords(notChosen, QString(), QStringLiteral("alice"));
    EXPECT_TRUE(words.box.startsWith(utf8("沒有選擇序列埠"))) << words.box.toStdString();
    EXPECT_TRUE(words.box.contains(utf8("「輸出選擇」")));
    EXPECT_EQ(words.log, utf8("沒有選擇序列埠"));

    // A default result means the port opened, and both texts are then empty.
    const qm::link::PortOpenWords opened = qm::link::portOpenWords({}, QStringLiteral("COM5"), QStringLiteral("alice"));
    EXPECT_TRUE(opened.box.isEmpty());
    EXPECT_TRUE(opened.log.isEmpty());
}

}  // namespace
