#pragma once

// The presentation-state IOD tests on a Java VM: the viewer's IOD classes filled by
// com.quorin.testing.presentation.PresentationStateIODs, converted by QNPresentationStateIOD and written,
// read and handed back to new Java objects.

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <memory>
#include <string>

#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/PresentationInformationEntity.h"
#include "rastro/iod/QNPresentationStateIOD.h"
#include "rastro/java/QNUtil.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tests/support/JvmTest.h"

class IodJvmTest : public JvmTest {
protected:
    static constexpr const char* kIODs = "com/quorin/testing/presentation/PresentationStateIODs";
    static constexpr const char* kGrayscale = "com/quorin/renderer/presentation/GrayScalePresentationStateIOD";
    static constexpr const char* kColor = "com/quorin/renderer/presentation/ColorPresentationStateIOD";

    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadShippedDictionaries();
        QNUtil::cacheJavaIDs(env());
        takeLogLines();
    }

    // A folder of the running test's own, emptied when the test first asks for it.
    static std::filesystem::path dir() {
        static std::string emptied;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::filesystem::path folder = std::filesystem::path(QN_BINARY_DIR) / "rastro-iod" / name;
        if (emptied != name) {
            std::filesystem::remove_all(folder);
            emptied = name;
        }
        std::filesystem::create_directories(folder);
        return folder;
    }

    // A state made by a static factory of PresentationStateIODs of the signature.
    jobject make(const char* factory, const char* signature, ...) {
        jclass factories = findClass(kIODs);
        jmethodID method = env()->GetStaticMethodID(factories, factory, signature);
        EXPECT_NE(method, nullptr) << factory;
        va_list arguments;
        va_start(arguments, signature);
        jobject made = method ? env()->CallStaticObjectMethodV(factories, method, arguments) : nullptr;
        va_end(arguments);
        EXPECT_EQ(takeException(), "") << factory;
        return made;
    }
    jobject fullGrayscale() { return make("fullGrayscale", "()Lcom/quorin/renderer/presentation/GrayScalePresentationStateIOD;"); }
    jobject fullColor() { return make("fullColor", "()Lcom/quorin/renderer/presentation/ColorPresentationStateIOD;"); }
    jobject newObject(const char* className) {
        jclass made = findClass(className);
        return env()->NewObject(made, env()->GetMethodID(made, "<init>", "()V"));
    }

    // The grayscale IOD of a Java grayscale state.
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> toGSPS(jobject state) {
        QNPresentationStateIOD converter;
        return std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD>(
            converter.convertToGSPSIOD(env(), findClass(kGrayscale), state));
    }
    PresentationInformationEntity& presentation(GrayscaleSoftcopyPresentationStateCompositeIOD& iod) {
        return *iod.getPresentationInformationEntity();
    }

    // What the Java state's describe() gives: the parts a file keeps and a load hands back.
    std::string describe(jobject state) {
        jclass stateClass = findClass("com/quorin/renderer/presentation/PresentationStateIOD");
        auto text = static_cast<jstring>(
            env()->CallObjectMethod(state, env()->GetMethodID(stateClass, "describe", "()Ljava/lang/String;")));
        std::string out = QNUtil::toRWCString(env(), text).data();
        env()->DeleteLocalRef(text);
        return out;
    }
    std::string describeObject(jobject object) {
        if (!object)
            return "null";
        jclass objectClass = findClass("java/lang/Object");
        auto text = static_cast<jstring>(
            env()->CallObjectMethod(object, env()->GetMethodID(objectClass, "toString", "()Ljava/lang/String;")));
        std::string out = QNUtil::toRWCString(env(), text).data();
        env()->DeleteLocalRef(text);
        return out;
    }
    // A field of a Java object described by its toString (null: "null").
    std::string field(jobject object, const char* name, const char* signature) {
        jclass objectClass = env()->GetObjectClass(object);
        jobject value = env()->GetObjectField(object, env()->GetFieldID(objectClass, name, signature));
        env()->DeleteLocalRef(objectClass);
        std::string out = describeObject(value);
        if (value)
            env()->DeleteLocalRef(value);
        return out;
    }

    // An object field of a Java object as a local reference.
    jobject getField(jobject object, const char* name, const char* signature = "[B") {
        jclass objectClass = env()->GetObjectClass(object);
        jobject value = env()->GetObjectField(object, env()->GetFieldID(objectClass, name, signature));
        env()->DeleteLocalRef(objectClass);
        return value;
    }

    // Loads a data set into a new Java object of the class through loadGSPSIOD.
    jobject load(const DICOMDataObject& dataSet, const char* className, bool* result = nullptr) {
        jobject state = newObject(className);
        QNPresentationStateIOD converter;
        const bool loaded = converter.loadGSPSIOD(env(), findClass(className), state, &dataSet);
        if (result)
            *result = loaded;
        return state;
    }
    static std::unique_ptr<DICOMDataObject> loadFile(const std::filesystem::path& file) {
        auto dataSet = std::make_unique<DICOMDataObject>();
        TCResultCode code;
        int systemError = 0;
        EXPECT_EQ(1, dataSet->LoadFromFile(RWCString(file.c_str()), code, systemError)) << file;
        return dataSet;
    }
    // Writes a Java state as savePresentationStateIOD does.
    bool save(jobject state, const std::filesystem::path& file) {
        return QNPresentationStateIOD::savePresentationStateIOD(env(), state, RWCString(file.c_str()));
    }
};
