#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/QNPresentationState.h"
#include "tests/support/JvmTest.h"

// The presentation-state tests on the Java VM: the identifier caches filled as the renderer's start-up fills
// them, the shadow switch off and linear interpolation at the start of each test, and the viewer's states made
// by com.quorin.testing.presentation.PresentationStates.
class StateJvmTest : public JvmTest {
protected:
    static constexpr const char* kStates = "com/quorin/testing/presentation/PresentationStates";
    static constexpr const char* kGrayscale = "com/quorin/renderer/presentation/GrayscalePresentationState";
    static constexpr const char* kTampered = "com/quorin/testing/presentation/TamperedState";

    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure())
            return;
        QNUtil::cacheJavaIDs(env());
        QNPresentationState::cacheJavaIDs(env());
        QNShadowMode::set(false);
        QNPresentationState::updateImageResamplingInterpolation(QNPresentationState::kLinear);
        takeLogLines();
    }

    void TearDown() override {
        QNShadowMode::set(false);
        JvmTest::TearDown();
    }

    // A state or annotation made by a static factory of PresentationStates without arguments.
    jobject make(const char* factory, const char* resultClass) {
        return callStatic(kStates, factory, ("()L" + std::string(resultClass) + ";").c_str());
    }
    jobject fullState() { return make("full", kGrayscale); }
    jobject tamperedState() { return make("tampered", kTampered); }
    jobject plainState() { return make("plain", kTampered); }
    jobject display() { return make("display", "com/quorin/testing/presentation/DisplayMapping"); }

    // Replaces element index of a TamperedState's list.
    void replace(jobject tampered, int index, jobject value) {
        jclass tamperedClass = findClass(kTampered);
        jmethodID method = env()->GetMethodID(tamperedClass, "replace",
                                              "(ILjava/lang/Object;)Lcom/quorin/testing/presentation/TamperedState;");
        env()->DeleteLocalRef(env()->CallObjectMethod(tampered, method, index, value));
        EXPECT_EQ(takeException(), "");
        env()->DeleteLocalRef(tamperedClass);
    }
    void truncate(jobject tampered, int length) {
        jclass tamperedClass = findClass(kTampered);
        jmethodID method =
            env()->GetMethodID(tamperedClass, "truncate", "(I)Lcom/quorin/testing/presentation/TamperedState;");
        env()->DeleteLocalRef(env()->CallObjectMethod(tampered, method, length));
        EXPECT_EQ(takeException(), "");
        env()->DeleteLocalRef(tamperedClass);
    }

    // An int or an object field of a Java object.
    void setInt(jobject object, const char* field, jint value) {
        jclass objectClass = env()->GetObjectClass(object);
        env()->SetIntField(object, env()->GetFieldID(objectClass, field, "I"), value);
        env()->DeleteLocalRef(objectClass);
    }
    void setBoolean(jobject object, const char* field, bool value) {
        jclass objectClass = env()->GetObjectClass(object);
        env()->SetBooleanField(object, env()->GetFieldID(objectClass, field, "Z"), value ? JNI_TRUE : JNI_FALSE);
        env()->DeleteLocalRef(objectClass);
    }
    void setLong(jobject object, const char* field, jlong value) {
        jclass objectClass = env()->GetObjectClass(object);
        env()->SetLongField(object, env()->GetFieldID(objectClass, field, "J"), value);
        env()->DeleteLocalRef(objectClass);
    }
    void setObject(jobject object, const char* field, const char* signature, jobject value) {
        jclass objectClass = env()->GetObjectClass(object);
        env()->SetObjectField(object, env()->GetFieldID(objectClass, field, signature), value);
        env()->DeleteLocalRef(objectClass);
    }
    jobject getObject(jobject object, const char* field, const char* signature) {
        jclass objectClass = env()->GetObjectClass(object);
        jobject value = env()->GetObjectField(object, env()->GetFieldID(objectClass, field, signature));
        env()->DeleteLocalRef(objectClass);
        return value;
    }

    // convert through the class the renderer matches the state with (the grey-scale one unless given).
    void convert(QNPresentationState& state, jobject javaState, jobject overlay, const char* matched = kGrayscale) {
        jclass javaClass = findClass(matched);
        state.convert(env(), javaClass, javaState, overlay);
        env()->DeleteLocalRef(javaClass);
    }

    // The message of the QNException convert throws, or "" when it throws none.
    std::string convertFailure(QNPresentationState& state, jobject javaState, jobject overlay) {
        try {
            convert(state, javaState, overlay);
        } catch (const ExceptionBase& e) {
            return e.why();
        }
        return std::string();
    }
};
