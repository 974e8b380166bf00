// A viewer whose Java application lacks ArrowAnnotation, a class the arrow reader looks up by name on every
// call: an arrow vector then ends the conversion, with the class-not-found error left for Java, and the JNI
// checks stay silent.
#include <gtest/gtest.h>

#include <string>

#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/tests/jvm-state/StateJvmTest.h"

namespace {

class NoArrowStateTest : public StateJvmTest {};

TEST_F(NoArrowStateTest, AnArrowVectorEndsTheConversion) {
    // Made without PresentationStates, whose arrows need the missing class.
    jclass tamperedClass = findClass(kTampered);
    jobject state = env()->NewObject(tamperedClass, env()->GetMethodID(tamperedClass, "<init>", "()V"));
    jclass vectorClass = findClass("java/util/Vector");
    jobject arrows = env()->NewObject(vectorClass, env()->GetMethodID(vectorClass, "<init>", "()V"));
    env()->CallBooleanMethod(arrows, env()->GetMethodID(vectorClass, "add", "(Ljava/lang/Object;)Z"),
                             newString("an arrow"));
    ASSERT_EQ(takeException(), "");
    replace(state, 29, arrows);

    QNGrayscalePresentationState converted;
    std::string failure = convertFailure(converted, state, nullptr);
    EXPECT_EQ(failure, "") << "without an overlay interface no annotation is read";

    jclass mappingClass = findClass("com/quorin/testing/presentation/DisplayMapping");
    jobject display = env()->NewObject(mappingClass, env()->GetMethodID(mappingClass, "<init>", "(II)V"), 0, 0);
    failure = convertFailure(converted, state, display);
    EXPECT_EQ(failure.rfind("Java exception in native code QNUtil at line ", 0), 0u) << failure;
    EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError");
    takeLogLines();
}

} // namespace
