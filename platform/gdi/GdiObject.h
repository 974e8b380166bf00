#pragma once

namespace gdi {

enum class ObjectKind { DeviceContext, Bitmap, Pen, Brush, Font, Region };

// Everything a handle can stand for. Stock objects are never deleted; the selection count (kept under
// the handle table's lock) tells how many device contexts hold the object, which may then not be deleted.
class GdiObject {
public:
    explicit GdiObject(ObjectKind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    ObjectKind kind() const { return kind_; }
    bool stock = false;
    int selections = 0;

private:
    ObjectKind kind_;
};

} // namespace gdi
