#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace oruk {

// What the USB host sees of the emulated device.
struct GadgetIdentity {
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::string Manufacturer;
    std::string Product;
    std::string SerialString; // string index 3: the hardware version text
    int ReportLength = 8;     // bytes of an input and of an output report, no report id
};

// A HID report descriptor with one vendor-defined input and one output report of `length` bytes
// and no report ids.
std::vector<std::uint8_t> VendorReportDescriptor(int length);

// A USB gadget made through configfs: one configuration with one HID function. Creating it again
// with another identity rewrites it in place.
class Gadget {
public:
    Gadget(std::filesystem::path configfs, std::string name);

    // Creates (or updates) the gadget and binds it to the device controller `udc`: the host then
    // enumerates it. Throws std::runtime_error naming the file that could not be written.
    void Create(const GadgetIdentity& identity, const std::string& udc);
    // The function's character device, e.g. /dev/hidg0 (from its major:minor numbers).
    std::filesystem::path FunctionNode() const;
    void Unbind();

private:
    std::filesystem::path root_;
};

} // namespace oruk
