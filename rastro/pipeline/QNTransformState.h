#pragma once

// Whether a renderer's transformation must run again before the next picture: set by a new image, a new
// output size or a presentation state that changes what the pipeline makes, cleared by the renderer once
// the result has been annotated or handed out.
class QNTransformState {
public:
    QNTransformState() = default;
    QNTransformState(const QNTransformState&) = default;
    QNTransformState& operator=(const QNTransformState&) = default;
    virtual ~QNTransformState();

    bool get() const { return itsTransform; }
    void set(bool theTransform) { itsTransform = theTransform; }

private:
    bool itsTransform = false;
};
