// The first program of the test machine (tools/vm-hid-test.sh): loads the modules the root file
// system needs, mounts the host's root read-only over 9p with scratch file systems over it and the
// results share, runs the check script there and powers the machine off. Linked statically: it runs
// from the initramfs before any library is reachable.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Say(const std::string& text) {
    std::fprintf(stderr, "vm-init: %s\n", text.c_str());
}

bool Mount(const char* source, const char* target, const char* type, unsigned long flags, const char* data) {
    ::mkdir(target, 0755);
    if (::mount(source, target, type, flags, data) == 0)
        return true;
    Say(std::string("cannot mount ") + type + " on " + target + ": " + std::strerror(errno));
    return false;
}

// The modules listed in /modules.order, in that order (dependencies first).
void LoadModules() {
    std::ifstream list("/modules.order");
    std::string path;
    while (std::getline(list, path)) {
        if (path.empty())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || (::syscall(SYS_finit_module, fd, "", 0) != 0 && errno != EEXIST))
            Say("cannot load " + path + ": " + std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
    }
}

[[noreturn]] void PowerOff() {
    ::sync();
    ::reboot(RB_POWER_OFF);
    for (;;)
        ::pause();
}

} // namespace

int main() {
    Mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
    Mount("proc", "/proc", "proc", 0, nullptr);
    Mount("sysfs", "/sys", "sysfs", 0, nullptr);
    LoadModules();

    const char* script = std::getenv("vmscript");
    if (!script)
        PowerOff();
    // The virtio devices are probed after the modules load: their shares may come a moment later.
    const char* rootOptions = "trans=virtio,version=9p2000.L,msize=262144,cache=loose";
    ::mkdir("/root", 0755);
    for (int tries = 0; ::mount("rootfs", "/root", "9p", MS_RDONLY, rootOptions) != 0; ++tries) {
        if (tries == 100) {
            Say(std::string("cannot mount the root share: ") + std::strerror(errno));
            PowerOff();
        }
        ::usleep(50000);
    }
    Mount("devtmpfs", "/root/dev", "devtmpfs", 0, nullptr);
    Mount("proc", "/root/proc", "proc", 0, nullptr);
    Mount("sysfs", "/root/sys", "sysfs", 0, nullptr);
    for (const char* scratch : {"/root/tmp", "/root/run", "/root/var"})
        Mount("tmpfs", scratch, "tmpfs", 0, "mode=1777");
    Mount("results", "/root/tmp/results", "9p", 0, "trans=virtio,version=9p2000.L,msize=262144");

    const pid_t child = ::fork();
    if (child == 0) {
        if (::chroot("/root") != 0 || ::chdir("/") != 0) {
            Say(std::string("cannot enter the root: ") + std::strerror(errno));
            ::_exit(127);
        }
        ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
        ::setenv("HOME", "/tmp", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl("/bin/bash", "bash", script, static_cast<char*>(nullptr));
        Say(std::string("cannot run the check script: ") + std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(-1, &status, 0) != child) { // pid 1 also reaps the orphans
    }
    Say("check script ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128));
    PowerOff();
}
