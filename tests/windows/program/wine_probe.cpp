// wine_probe: looks at the windows of the desktop as an operator would, for
// the tests that run the program under Wine.
//   wine_probe windows          every visible top-level window, one a line:
//                               handle, class, "x,y,width,height", title
//   wine_probe copy HANDLE      brings the window to the front, presses
//                               Ctrl+C in it and prints the clipboard's text
//                               (a message box copies its text so)
//   wine_probe key HANDLE NAME  brings the window to the front and presses a
//                               key: enter or escape
//   wine_probe close HANDLE     asks the window to close, as its close button
//   wine_probe texts HANDLE     the texts of the window's controls, one a
//                               line (a Windows message box, which has no
//                               Ctrl+C under Wine, shows its text so)
// Text is printed in UTF-8. Exit status 0, 1 when the window or the
// clipboard's text is missing, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

BOOL CALLBACK listWindow(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    RECT frame{};
    GetWindowRect(window, &frame);
    std::printf("%llu\t%s\t%ld,%ld,%ld,%ld\t%s\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
                utf8(className).c_str(), frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                utf8(title).c_str());
    return TRUE;
}

HWND windowOf(const char *handle)
{
    const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(handle, nullptr, 10)));
    return IsWindow(window) ? window : nullptr;
}

void press(std::vector<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void toFront(HWND window)
{
    SetForegroundWindow(window);
    SetFocus(window);
    Sleep(300);
}

std::wstring clipboardText()
{
    std::wstring text;
    for (int attempt = 0; attempt < 20 && !OpenClipboard(nullptr); ++attempt)
        Sleep(100);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

BOOL CALLBACK printText(HWND control, LPARAM)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    if (!text.empty())
        std::printf("%s\n", utf8(text).c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "windows" && argc == 2) {
        EnumWindows(listWindow, 0);
        return 0;
    }
    if (argc < 3 || (command != "copy" && command != "key" && command != "close" && command != "texts"))
        return 2;
    const HWND window = windowOf(argv[2]);
    if (!window)
        return 1;
    if (command == "close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == "texts") {
        EnumChildWindows(window, printText, 0);
        return 0;
    }
    toFront(window);
    if (command == "key") {
        if (argc != 4)
            return 2;
        const std::string name = argv[3];
        if (name != "enter" && name != "escape")
            return 2;
        press({name == "enter" ? WORD(VK_RETURN) : WORD(VK_ESCAPE)});
        return 0;
    }
    // Empty the clipboard first, so that stale text never passes for the box's.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    press({VK_CONTROL, 'C'});
    for (int attempt = 0; attempt < 30; ++attempt) {
        Sleep(100);
        const std::wstring text = clipboardText();
        if (!text.empty()) {
            std::fputs(utf8(text).c_str(), stdout);
            return 0;
        }
    }
    return 1;
}
