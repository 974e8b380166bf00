/*
 * Maps GDI objects to opaque handles and back. Adding stores a shared pointer in a vector slot, a
 * freed one if there is any, and packs a tag, the slot's generation and its number into the
 * handle; finding checks these parts before it returns the object. Removal empties the slot and
 * raises its generation, so that older handles stop matching. The methods ending in Locked need
 * the caller to hold the mutex, which is not recursive, while add, find, newDeviceContext and
 * liveObjects take it themselves.
 */
#include "platform/gdi/HandleTable.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"

namespace gdi {

namespace {

// Bits 56 to 63 hold the tag, bits 32 to 55 the generation and the low 32 bits the slot number, so
// the parts can be joined with a plain or.
constexpr std::uint64_t tag = std::uint64_t(0x6D) << 56;
constexpr std::uint64_t tagMask = std::uint64_t(0xFF) << 56;
constexpr std::uint32_t generationMask = 0xFFFFFF;

} // namespace

HandleTable& HandleTable::instance() {
    // Kept until the process ends, so that objects may be deleted from any static destructor.
    static HandleTable* table = new HandleTable();
    return *table;
}

HandleTable::HandleTable() {
    const auto addStock = [this](int which, std::shared_ptr<GdiObject> object) {
        object->stock = true;
        // No lock is needed: the static in instance() is initialised by one thread while others
        // wait.
        stock_[which] = addLocked(std::move(object));
    };
    addStock(WHITE_BRUSH, std::make_shared<Brush>(false, RGB(255, 255, 255)));
    addStock(LTGRAY_BRUSH, std::make_shared<Brush>(false, RGB(192, 192, 192)));
    addStock(GRAY_BRUSH, std::make_shared<Brush>(false, RGB(128, 128, 128)));
    addStock(DKGRAY_BRUSH, std::make_shared<Brush>(false, RGB(64, 64, 64)));
    addStock(BLACK_BRUSH, std::make_shared<Brush>(false, RGB(0, 0, 0)));
    addStock(NULL_BRUSH, std::make_shared<Brush>(true, RGB(0, 0, 0)));
    addStock(WHITE_PEN, std::make_shared<Pen>(PS_SOLID, 0, RGB(255, 255, 255)));
    addStock(BLACK_PEN, std::make_shared<Pen>(PS_SOLID, 0, RGB(0, 0, 0)));
    addStock(NULL_PEN, std::make_shared<Pen>(PS_NULL, 0, RGB(0, 0, 0)));
    addStock(SYSTEM_FONT, std::make_shared<Font>(FontRequest{16, 700, false, "System"}));
    addStock(DEFAULT_GUI_FONT, std::make_shared<Font>(FontRequest{-11, 400, false, "MS Shell Dlg"}));
    // New memory device contexts start with a shared 1 x 1 monochrome bitmap that is never drawn on.
    auto bitmap = Bitmap::create(1, 1, 1, true, false, nullptr, 0);
    bitmap->readOnly = true;
    bitmap->stock = true;
    defaultBitmap_ = addLocked(bitmap);
    // Nothing has been freed yet, so the size counts the 11 stock objects and the default bitmap,
    // which liveObjects() leaves out.
    stockCount_ = slots_.size();
}

void* HandleTable::addLocked(std::shared_ptr<GdiObject> object) {
    std::size_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = slots_.size();
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    // The number is index + 1, so zero stays invalid: slot 0 gives 0x6D00000000000001 at first and
    // 0x6D00000100000001 after one removal.
    const std::uint64_t value = tag | (std::uint64_t(slot.generation & generationMask) << 32) | (index + 1);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

bool HandleTable::decode(const void* handle, std::size_t& index) const {
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    if ((value & tagMask) != tag)
        return false;
    const std::uint64_t number = value & 0xFFFFFFFFu;
    if (number == 0 || number > slots_.size())
        return false;
    index = std::size_t(number - 1);
    const Slot& slot = slots_[index];
    // Both sides are cut to 24 bits, as the slot's counter can outgrow the handle's field.
    return slot.object && ((value >> 32) & generationMask) == (slot.generation & generationMask);
}

std::shared_ptr<GdiObject> HandleTable::findLocked(const void* handle) const {
    std::size_t index;
    return decode(handle, index) ? slots_[index].object : nullptr;
}

void HandleTable::removeLocked(const void* handle) {
    std::size_t index;
    if (!decode(handle, index) || slots_[index].object->stock)
        return;
    // Drops only the table's reference: an object that a caller or a device context still holds
    // lives on.
    slots_[index].object.reset();
    ++slots_[index].generation;
    free_.push_back(index);
}

void* HandleTable::add(std::shared_ptr<GdiObject> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    return addLocked(std::move(object));
}

std::shared_ptr<GdiObject> HandleTable::find(const void* handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return findLocked(handle);
}

void* HandleTable::stock(int which) const {
    return which >= 0 && which < int(sizeof stock_ / sizeof stock_[0]) ? stock_[which] : nullptr;
}

std::shared_ptr<DeviceContext> HandleTable::newDeviceContext(bool screen) {
    auto dc = std::make_shared<DeviceContext>(screen);
    std::lock_guard<std::mutex> lock(mutex_);
    // findLocked() is used because find() would lock the mutex a second time. The casts need no
    // kind check, since the constructor filled these entries with these kinds.
    dc->pen = {stock_[BLACK_PEN], std::static_pointer_cast<Pen>(findLocked(stock_[BLACK_PEN]))};
    dc->brush = {stock_[WHITE_BRUSH], std::static_pointer_cast<Brush>(findLocked(stock_[WHITE_BRUSH]))};
    dc->font = {stock_[SYSTEM_FONT], std::static_pointer_cast<Font>(findLocked(stock_[SYSTEM_FONT]))};
    if (!screen)
        dc->bitmap = {defaultBitmap_, std::static_pointer_cast<Bitmap>(findLocked(defaultBitmap_))};
    return dc;
}

std::size_t HandleTable::liveObjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size() - free_.size() - stockCount_;
}

} // namespace gdi
