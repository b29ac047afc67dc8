// Runs a program with %TEMP% and %TMP% set to a folder, as for a Windows user whose name holds
// letters of any script:
//   with_temp.exe FOLDER PROGRAM [ARGUMENT...]
// Its exit status is the program's; its standard handles are this one's.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: with_temp.exe FOLDER PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    SetEnvironmentVariableW(L"TEMP", argv[1]);
    SetEnvironmentVariableW(L"TMP", argv[1]);
    std::wstring command;
    for (int i = 2; i < argc; ++i) {
        command += std::wstring(i == 2 ? L"\"" : L" \"") + argv[i] + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "with_temp: cannot start the program (error %lu)\n", GetLastError());
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
