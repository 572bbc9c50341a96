/* A Windows program that stands in for a game or a trainer under Wine. It
 * writes down what it was given (command line, argv, folder, environment),
 * where its C: drive lies on the Unix side, and which programs share its
 * wineserver, then stays alive a while so that its partner can see it.
 *
 * Settings come from the environment, because the command line is what is
 * under test:
 *   VHOLT_PROBE_RECORDS  Unix folder for the record (default: beside the
 *                        program); the record is "<program name>.txt".
 *   VHOLT_PROBE_AWAIT    program names, separated by ';', to wait for in the
 *                        process list before it is written down.
 *   VHOLT_PROBE_AWAIT_MS how long to wait for them (default 30000).
 *   VHOLT_PROBE_STAY_MS  how long to stay alive after writing (default 0).
 *   VHOLT_PROBE_GAME     the game's program name ("game.exe"): the probe of
 *                        that name plays the game, any other the trainer.
 *   VHOLT_PROBE_VALUE    the number the trainer writes (default 31337).
 *
 * As the game, it keeps a number in its memory (at a low address, which a
 * 32-bit trainer can reach too) and tells where in "<game name>.address"
 * beside its record; it writes its record once the number has changed, or
 * when the wait is over. As the trainer, it does what trainers do: finds
 * the game's process by name in the process list, opens it and writes the
 * number into its memory.
 *
 * The record is UTF-8, one "key=value" line each, written to a side file
 * and renamed into place so that a reader never sees half of it. Keys:
 * commandline, argc, argv (one line each, argv[0] first), module, cwd and
 * their Unix forms module.unix and cwd.unix, drive_c.unix, env (one line
 * each, "NAME=value"), awaited ("all" or "timed out") and process (one
 * line each, the programs its wineserver runs); as the game pid and value
 * (the number it holds in the end); as the trainer target.pid and wrote
 * (the number written) or failed (what went wrong, and the error code). */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef char *(CDECL *UnixNameFn)(LPCWSTR dosName);
typedef WCHAR *(CDECL *DosNameFn)(LPCSTR unixName);

struct Text {
    char *data;
    size_t size;
    size_t capacity;
};

static void appendBytes(struct Text *text, const char *bytes, size_t count)
{
    if (text->size + count + 1 > text->capacity) {
        size_t capacity = text->capacity ? text->capacity : 4096;
        while (text->size + count + 1 > capacity)
            capacity *= 2;
        char *grown = realloc(text->data, capacity);
        if (!grown)
            ExitProcess(3);
        text->data = grown;
        text->capacity = capacity;
    }
    memcpy(text->data + text->size, bytes, count);
    text->size += count;
    text->data[text->size] = '\0';
}

static void appendWide(struct Text *text, const WCHAR *wide)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    if (length <= 1)
        return;
    char *bytes = malloc((size_t)length);
    if (!bytes)
        ExitProcess(3);
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, bytes, length, NULL, NULL);
    appendBytes(text, bytes, (size_t)length - 1);
    free(bytes);
}

static void line(struct Text *text, const char *key, const WCHAR *value)
{
    appendBytes(text, key, strlen(key));
    appendBytes(text, "=", 1);
    if (value)
        appendWide(text, value);
    appendBytes(text, "\n", 1);
}

static void lineBytes(struct Text *text, const char *key, const char *value)
{
    appendBytes(text, key, strlen(key));
    appendBytes(text, "=", 1);
    if (value)
        appendBytes(text, value, strlen(value));
    appendBytes(text, "\n", 1);
}

/* Wine's own exports that translate between the two kinds of path; on
 * Windows itself they are absent and the Unix side stays empty. */
static UnixNameFn unixNameFn(void)
{
    return (UnixNameFn)(void (*)(void))GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                      "wine_get_unix_file_name");
}

static void lineUnix(struct Text *text, const char *key, const WCHAR *dosName)
{
    UnixNameFn toUnix = unixNameFn();
    char *unixName = toUnix ? toUnix(dosName) : NULL;
    lineBytes(text, key, unixName);
    if (unixName)
        HeapFree(GetProcessHeap(), 0, unixName);
}

static DWORD numberFromEnvironment(const WCHAR *name, DWORD fallback)
{
    WCHAR value[32];
    DWORD length = GetEnvironmentVariableW(name, value, 32);
    if (length == 0 || length >= 32)
        return fallback;
    return (DWORD)wcstoul(value, NULL, 10);
}

/* The names of the running processes, one "process=" line each; returns
 * whether every name in `await` (';'-separated) is among them. */
static BOOL listProcesses(struct Text *text, const WCHAR *await)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    WCHAR seen[8192] = L";";
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (text)
            line(text, "process", entry.szExeFile);
        if (wcslen(seen) + wcslen(entry.szExeFile) + 2 < 8192) {
            wcscat(seen, entry.szExeFile);
            wcscat(seen, L";");
        }
    }
    CloseHandle(snapshot);
    _wcslwr(seen);

    if (!await)
        return TRUE;
    for (const WCHAR *name = await; *name;) {
        const WCHAR *end = wcschr(name, L';');
        size_t length = end ? (size_t)(end - name) : wcslen(name);
        if (length > 0) {
            WCHAR needle[300] = L";";
            if (length + 3 > 300)
                return FALSE;
            wcsncat(needle, name, length);
            wcscat(needle, L";");
            _wcslwr(needle);
            if (!wcsstr(seen, needle))
                return FALSE;
        }
        name += length;
        if (*name)
            ++name;
    }
    return TRUE;
}

/* The folder records go to: the one named by VHOLT_PROBE_RECORDS (a Unix
 * path, through Wine's mapping) or the program's own folder; with a
 * trailing backslash. */
static BOOL recordFolder(WCHAR *folder, size_t size, const WCHAR *module)
{
    const WCHAR *slash = wcsrchr(module, L'\\');
    const WCHAR *name = slash ? slash + 1 : module;
    folder[0] = L'\0';

    char unixFolder[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableA("VHOLT_PROBE_RECORDS", unixFolder, sizeof unixFolder);
    if (length > 0 && length < sizeof unixFolder) {
        DosNameFn toDos = (DosNameFn)(void (*)(void))GetProcAddress(
            GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
        WCHAR *dosFolder = toDos ? toDos(unixFolder) : NULL;
        if (!dosFolder || wcslen(dosFolder) + 2 >= size)
            return FALSE;
        wcscpy(folder, dosFolder);
        HeapFree(GetProcessHeap(), 0, dosFolder);
    } else {
        size_t folderLength = (size_t)(name - module);
        if (folderLength + 2 >= size)
            return FALSE;
        wcsncpy(folder, module, folderLength);
        folder[folderLength] = L'\0';
    }
    size_t folderLength = wcslen(folder);
    if (folderLength && folder[folderLength - 1] != L'\\')
        wcscat(folder, L"\\");
    return TRUE;
}

/* "<folder><program's base name><extension>". */
static BOOL filePath(WCHAR *path, size_t size, const WCHAR *folder, const WCHAR *program,
                     const WCHAR *extension)
{
    const WCHAR *slash = wcsrchr(program, L'\\');
    WCHAR base[MAX_PATH];
    if (wcslen(slash ? slash + 1 : program) >= MAX_PATH)
        return FALSE;
    wcscpy(base, slash ? slash + 1 : program);
    WCHAR *dot = wcsrchr(base, L'.');
    if (dot)
        *dot = L'\0';
    if (wcslen(folder) + wcslen(base) + wcslen(extension) + 1 > size)
        return FALSE;
    wcscpy(path, folder);
    wcscat(path, base);
    wcscat(path, extension);
    return TRUE;
}

/* Writes `bytes` to `path` through a side file renamed into place. */
static BOOL writeWhole(const WCHAR *path, const char *bytes, size_t size)
{
    WCHAR part[MAX_PATH * 3];
    if (wcslen(path) + 6 > MAX_PATH * 3)
        return FALSE;
    wcscpy(part, path);
    wcscat(part, L".part");
    HANDLE file =
        CreateFileW(part, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, (DWORD)size, &written, NULL) && written == size;
    ok = CloseHandle(file) && ok;
    return ok && MoveFileExW(part, path, MOVEFILE_REPLACE_EXISTING);
}

static BOOL writeRecord(const WCHAR *path, const struct Text *text)
{
    return writeWhole(path, text->data, text->size);
}

/* The game's number: at a low address where one is free, so that a 32-bit
 * trainer can reach it in a 64-bit game. */
static volatile LONG *allocateValue(void)
{
    for (ULONG_PTR at = 0x10000000; at < 0x40000000; at += 0x1000000) {
        void *page = VirtualAlloc((void *)at, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (page)
            return (volatile LONG *)page;
    }
    return (volatile LONG *)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

/* The Windows id of the first process named `name`, or 0. */
static DWORD processNamed(const WCHAR *name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD id = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !id;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0)
            id = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return id;
}

/* The address the game wrote to `path` (hexadecimal), or 0 while there is
 * none. */
static unsigned long long readAddress(const WCHAR *path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char digits[32] = "";
    DWORD got = 0;
    BOOL ok = ReadFile(file, digits, sizeof digits - 1, &got, NULL);
    CloseHandle(file);
    if (!ok || got == 0)
        return 0;
    digits[got] = '\0';
    return strtoull(digits, NULL, 16);
}

static void lineNumber(struct Text *text, const char *key, unsigned long long value)
{
    char digits[32];
    int at = (int)sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value && at > 0);
    lineBytes(text, key, digits + at);
}

static void lineFailure(struct Text *text, const char *what, DWORD error)
{
    char failure[96];
    wsprintfA(failure, "%s %lu", what, error);
    lineBytes(text, "failed", failure);
}

/* The trainer's part: into the game named `game`, whose number's address
 * is in `addressFile`, writes VHOLT_PROBE_VALUE. */
static void actAsTrainer(struct Text *text, const WCHAR *game, const WCHAR *addressFile,
                         DWORD awaitMs)
{
    const DWORD start = GetTickCount();
    DWORD id = processNamed(game);
    unsigned long long address = readAddress(addressFile);
    while ((!id || !address) && GetTickCount() - start < awaitMs) {
        Sleep(50);
        if (!id)
            id = processNamed(game);
        if (!address)
            address = readAddress(addressFile);
    }
    if (!id) {
        lineFailure(text, "no process of the game", 0);
        return;
    }
    lineNumber(text, "target.pid", id);
    if (!address || address > (unsigned long long)(ULONG_PTR)-1) {
        lineFailure(text, "no address within reach", 0);
        return;
    }
    HANDLE process = OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, id);
    if (!process) {
        lineFailure(text, "OpenProcess", GetLastError());
        return;
    }
    const LONG value = (LONG)numberFromEnvironment(L"VHOLT_PROBE_VALUE", 31337);
    SIZE_T written = 0;
    if (WriteProcessMemory(process, (LPVOID)(ULONG_PTR)address, &value, sizeof value, &written)
        && written == sizeof value)
        lineNumber(text, "wrote", (unsigned long long)value);
    else
        lineFailure(text, "WriteProcessMemory", GetLastError());
    CloseHandle(process);
}

int wmain(int argc, wchar_t **argv)
{
    struct Text text = {NULL, 0, 0};

    line(&text, "commandline", GetCommandLineW());
    char count[16];
    wsprintfA(count, "%d", argc);
    lineBytes(&text, "argc", count);
    for (int i = 0; i < argc; ++i)
        line(&text, "argv", argv[i]);

    WCHAR module[MAX_PATH * 2];
    DWORD moduleLength = GetModuleFileNameW(NULL, module, MAX_PATH * 2);
    if (moduleLength == 0 || moduleLength >= MAX_PATH * 2)
        return 2;
    line(&text, "module", module);
    lineUnix(&text, "module.unix", module);

    WCHAR folder[MAX_PATH * 2];
    DWORD folderLength = GetCurrentDirectoryW(MAX_PATH * 2, folder);
    if (folderLength == 0 || folderLength >= MAX_PATH * 2)
        return 2;
    line(&text, "cwd", folder);
    lineUnix(&text, "cwd.unix", folder);
    lineUnix(&text, "drive_c.unix", L"C:\\");

    WCHAR *environment = GetEnvironmentStringsW();
    for (const WCHAR *entry = environment; entry && *entry; entry += wcslen(entry) + 1)
        line(&text, "env", entry);
    FreeEnvironmentStringsW(environment);

    WCHAR recordsFolder[MAX_PATH * 2];
    if (!recordFolder(recordsFolder, MAX_PATH * 2, module))
        return 1;
    const WCHAR *self = wcsrchr(module, L'\\') ? wcsrchr(module, L'\\') + 1 : module;
    WCHAR game[MAX_PATH];
    DWORD gameLength = GetEnvironmentVariableW(L"VHOLT_PROBE_GAME", game, MAX_PATH);
    const BOOL hasGame = gameLength > 0 && gameLength < MAX_PATH;
    const BOOL isGame = hasGame && _wcsicmp(self, game) == 0;
    WCHAR addressFile[MAX_PATH * 3];
    if (hasGame && !filePath(addressFile, MAX_PATH * 3, recordsFolder, game, L".address"))
        return 1;

    volatile LONG *value = NULL;
    const LONG untouched = 0x600D;
    if (isGame) {
        value = allocateValue();
        if (!value)
            return 3;
        *value = untouched;
        char digits[32];
        const unsigned long long at = (unsigned long long)(ULONG_PTR)value;
        wsprintfA(digits, "%08lx%08lx", (unsigned long)(at >> 32), (unsigned long)(at & 0xffffffffu));
        if (!writeWhole(addressFile, digits, strlen(digits)))
            return 1;
    }

    WCHAR await[1024];
    DWORD awaitLength = GetEnvironmentVariableW(L"VHOLT_PROBE_AWAIT", await, 1024);
    const WCHAR *awaited = awaitLength > 0 && awaitLength < 1024 ? await : NULL;
    const DWORD awaitMs = numberFromEnvironment(L"VHOLT_PROBE_AWAIT_MS", 30000);
    const DWORD start = GetTickCount();
    BOOL found = listProcesses(NULL, awaited);
    while (!found && GetTickCount() - start < awaitMs) {
        Sleep(50);
        found = listProcesses(NULL, awaited);
    }
    lineBytes(&text, "awaited", found ? "all" : "timed out");

    if (isGame) {
        while (*value == untouched && GetTickCount() - start < awaitMs)
            Sleep(20);
        lineNumber(&text, "pid", GetCurrentProcessId());
        lineNumber(&text, "value", (unsigned long long)(unsigned long)*value);
    } else if (hasGame) {
        actAsTrainer(&text, game, addressFile, awaitMs);
    }
    listProcesses(&text, NULL);

    WCHAR path[MAX_PATH * 3];
    if (!filePath(path, MAX_PATH * 3, recordsFolder, module, L".txt") || !writeRecord(path, &text))
        return 1;

    Sleep(numberFromEnvironment(L"VHOLT_PROBE_STAY_MS", 0));
    return 0;
}
