#!/usr/bin/env bash
# The device link through the kernel's own USB and HID stack: boots the installed Debian kernel in
# QEMU (software emulation, no network device) with this machine's root shared read-only, where
# tests/vm/guest-checks.sh makes a USB gadget served by the build's oruk-hid-emulator and runs the
# build's oruk-cli against it through the real transport. The results come back through a
# writable share.
#   tools/vm-hid-test.sh BUILD_DIR
# ORUK_VM_CHECKS=list,status,... runs only these checks (tests/vm/guest-checks.sh names them).
# Exit 0 when every check passed, 1 when one failed or the machine did not finish, 77 with
# "skipped: <reason>" when this machine cannot run it.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(realpath "${1:?usage: tools/vm-hid-test.sh BUILD_DIR}")
vm_timeout=${ORUK_VM_TIMEOUT:-280}

skip() {
  echo "skipped: $*"
  exit 77
}

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (package qemu-system-x86)"
command -v cpio >/dev/null || skip "cpio is not installed"
kernel=""
for image in /boot/vmlinuz-*; do
  [ -r "$image" ] && [ -d "/lib/modules/${image#/boot/vmlinuz-}/kernel" ] && kernel=$image
done
[ -n "$kernel" ] || skip "no readable kernel image with its modules in /boot (package linux-image-amd64)"
release=${kernel#/boot/vmlinuz-}

for program in bin/oruk-cli tools/oruk-hid-emulator tools/oruk-link-watch tools/oruk-vm-init; do
  if [ ! -x "$build/$program" ]; then
    echo "missing $build/$program: build the target vm_test_programs first" >&2
    exit 1
  fi
done

work=$build/vm-hid
rm -rf "$work"
mkdir -p "$work/initramfs/lib/modules" "$work/results"

# The initramfs: the first program and the modules that reach the root over virtio 9p.
cp "$build/tools/oruk-vm-init" "$work/initramfs/init"
: >"$work/initramfs/modules.order"
while read -r word module _; do
  [ "$word" = insmod ] || continue
  name=$(basename "$module")
  if ! grep -qx "/lib/modules/$name" "$work/initramfs/modules.order"; then
    cp "$module" "$work/initramfs/lib/modules/$name"
    echo "/lib/modules/$name" >>"$work/initramfs/modules.order"
  fi
done < <(modprobe -S "$release" --show-depends -a virtio_pci 9pnet_virtio 9p)
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

start=$SECONDS
status=0
timeout --kill-after=10 "$vm_timeout" qemu-system-x86_64 \
  -accel tcg -cpu max -m 512 -smp 2 -nographic -no-reboot -nic none \
  -kernel "$kernel" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS0 panic=-1 vmscript=$source_dir/tests/vm/guest-checks.sh vmbuild=$build${ORUK_VM_CHECKS:+ vmchecks=$ORUK_VM_CHECKS}" \
  -virtfs "local,path=/,mount_tag=rootfs,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$work/results,mount_tag=results,security_model=none" \
  </dev/null >"$work/console.log" 2>&1 || status=$?
echo "virtual machine ran $((SECONDS - start)) s"

summary=$work/results/summary
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  echo "the virtual machine did not finish within $vm_timeout s"
fi
if [ -f "$summary" ]; then
  cat "$summary"
fi
if [ $status -ne 0 ] || [ ! -f "$summary" ] || ! grep -qx "all checks done" "$summary" || grep -q '^FAIL' "$summary"; then
  echo "--- guest console ($work/console.log):"
  tail -n 60 "$work/console.log"
  for log in "$work"/results/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log (last lines):"
    tail -n 20 "$log"
  done
  exit 1
fi
