/*
 * Turns the result of opening a port into two texts: one for the operator's box, with a remedy
 * where the kind of error has one, and one for the log, with a short name for the kind and the
 * system's own words. portOpenWords() settles success and an empty port name first, so the helpers
 * below deal only with a named port that failed.
 */
#include "link/port_open_text.h"

namespace qm::link {
namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString kindWords(PortOpenError error)
{
    switch (error) {
    // None leaves the switch and yields an empty text; portOpenWords() returns before asking for
    // it.
    case PortOpenError::None:
        break;
    case PortOpenError::PermissionRefused:
        return text("沒有權限");
    case PortOpenError::NotFound:
        return text("找不到");
    case PortOpenError::Busy:
        return text("被其他程式佔用");
    case PortOpenError::Other:
        return text("其他錯誤");
    }
    return {};
}

QString boxText(const PortOpenResult &result, const QString &port, const QString &userName, PortSystem system,
                const QString &systemText)
{
    const QString closeTheOther = text("請關閉使用這個序列埠的程式，再試一次。");
    switch (result.error) {
    case PortOpenError::None:
        break;
    case PortOpenError::PermissionRefused:
        // Windows says "access denied" also for a port that another program
        // holds, so both causes are named there.
        if (system == PortSystem::Windows)
            return text("無法開啟序列埠 %1：系統拒絕存取，這個序列埠可能正被其他程式使用。\n").arg(port) + closeTheOther;
        // Both values go in with one arg() call, which fills every %2 and does not search the
        // inserted port name for markers, as chained calls would.
        return text("無法開啟序列埠 %1：這個使用者沒有使用序列埠的權限。\n"
                    "請將使用者 %2 加入 dialout 群組，在終端機輸入：\n"
                    "sudo usermod -aG dialout %2\n"
                    "然後登出，再重新登入。")
            .arg(port, userName);
    case PortOpenError::NotFound:
        return text("無法開啟序列埠 %1：找不到這個序列埠。\n請檢查雕刻機的連接線，並在「輸出選擇」選擇雕刻機所接的序列埠。")
            .arg(port);
    case PortOpenError::Busy:
        return text("無法開啟序列埠 %1：這個序列埠正被其他程式使用。\n").arg(port) + closeTheOther;
    case PortOpenError::Other:
        // Without system text the sentence ends after the port, so no colon is left hanging.
        return systemText.isEmpty() ? text("無法開啟序列埠 %1。").arg(port)
                                    : text("無法開啟序列埠 %1：%2").arg(port, systemText);
    }
    return {};
}

}  // namespace

PortOpenWords portOpenWords(const PortOpenResult &result, const QString &portName, const QString &userName,
                            PortSystem system)
{
    if (result.opened())
        return {};
    // Checked before the kind of error, since each of the other texts names the port and would
    // show a gap here.
    if (portName.isEmpty()) {
        return {.box = text("沒有選擇序列埠：請在「輸出選擇」選擇雕刻機所接的序列埠。"),
                .log = text("沒有選擇序列埠")};
    }
    const QString systemText = QString::fromStdString(result.errorString);
    QString log = text("無法開啟序列埠 %1（%2）").arg(portName, kindWords(result.error));
    // Appended after the port and kind are filled in, so a percent sign in the system's text is
    // left as it is.
    if (!systemText.isEmpty())
        log += text("：%1").arg(systemText);
    return {.box = boxText(result, portName, userName, system, systemText), .log = log};
}

}  // namespace qm::link
