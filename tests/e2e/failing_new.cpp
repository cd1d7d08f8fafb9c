// An operator new for LD_PRELOAD that fails on purpose, for the allocation-failure test
// (test_allocation_failures.py). It counts the requests of at least TERRAIN_FAIL_NEW_ABOVE bytes
// (65536 if unset) made by the program's own code, and makes request number TERRAIN_FAIL_NEW_AT
// (from 1; unset or 0: none) fail: the throwing forms throw std::bad_alloc, the nothrow forms
// return null. Every other request is served by malloc. At exit it writes "requests <count>" and
// "failed <number>" (0 when nothing failed) to the file TERRAIN_FAIL_NEW_REPORT.<pid>, if that
// variable is set (the process id tells the viewer's report from those of the X tools the test
// runs with the same environment).
//
// Only requests whose caller lies in the main program count: the GL driver and its shader compiler
// allocate too, and end the process themselves when that fails, which is theirs to answer for.
// All forms of operator new and delete are replaced, so that every block comes from malloc and goes
// back to free.
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

size_t threshold = 65536;
long failAt = 0;
const char* reportPath = nullptr;
std::atomic<long> requests{0};
std::atomic<long> failed{0};

// The main program's loaded address range.
uintptr_t programStart = 0;
uintptr_t programEnd = 0;

int findProgram(dl_phdr_info* info, size_t, void*) {
    // The first object listed is the main program.
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const ElfW(Phdr)& header = info->dlpi_phdr[k];
        if (header.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const uintptr_t end = start + header.p_memsz;
        if (programStart == 0 || start < programStart) programStart = start;
        if (end > programEnd) programEnd = end;
    }
    return 1;
}

long environmentNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return fallback;
    return std::strtol(value, nullptr, 10);
}

__attribute__((constructor)) void readSettings() {
    threshold = size_t(environmentNumber("TERRAIN_FAIL_NEW_ABOVE", 65536));
    failAt = environmentNumber("TERRAIN_FAIL_NEW_AT", 0);
    reportPath = std::getenv("TERRAIN_FAIL_NEW_REPORT");
    dl_iterate_phdr(findProgram, nullptr);
}

__attribute__((destructor)) void writeReport() {
    if (reportPath == nullptr || reportPath[0] == '\0') return;
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s.%ld", reportPath, long(getpid())) >= int(sizeof path)) return;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "requests %ld\nfailed %ld\n", requests.load(), failed.load());
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return;
    if (length > 0 && write(file, text, size_t(length)) < 0) {
        // Nothing to be done: the test finds the report missing or short.
    }
    close(file);
}

// Whether this request is the one to fail.
bool failThis(size_t size, void* caller) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(caller);
    if (size < threshold || address < programStart || address >= programEnd) return false;
    const long number = requests.fetch_add(1) + 1;
    if (number != failAt) return false;
    failed.store(number);
    return true;
}

void* allocate(size_t size, size_t alignment) {
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* allocateOrThrow(size_t size, size_t alignment, void* caller) {
    if (failThis(size, caller)) throw std::bad_alloc();
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* allocateOrNull(size_t size, size_t alignment, void* caller) noexcept {
    if (failThis(size, caller)) return nullptr;
    return allocate(size, alignment);
}

}  // namespace

void* operator new(size_t size) { return allocateOrThrow(size, 0, __builtin_return_address(0)); }
void* operator new[](size_t size) { return allocateOrThrow(size, 0, __builtin_return_address(0)); }
void* operator new(size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, size_t(alignment), __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, size_t(alignment), __builtin_return_address(0));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, 0, __builtin_return_address(0));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, 0, __builtin_return_address(0));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, size_t(alignment), __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, size_t(alignment), __builtin_return_address(0));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
