#include "tests/support/PermissionsBind.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Write, and read or search, whatever the bits say.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The raw calls act on the calling thread only, where libc's would reach every thread.
bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsBind::PermissionsBind() {
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data)) return;
    FEffective[0] = data[0].effective;
    FEffective[1] = data[1].effective;
    if ((data[0].effective & kOverrides) != 0) {
        data[0].effective &= ~kOverrides;
        if (!SetCapabilities(data)) return;
        FChanged = true;
    }
    FHolds = GetCapabilities(data) && (data[0].effective & kOverrides) == 0;
}

PermissionsBind::~PermissionsBind() {
    if (!FChanged) return;
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data)) return;
    data[0].effective = FEffective[0];
    data[1].effective = FEffective[1];
    SetCapabilities(data);
}
