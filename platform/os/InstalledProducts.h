#pragma once

#include <string_view>

// The installer's record of installed products: the installation state of a product, by its product
// code ("{350AA351-21FA-3270-8B7A-835434E766AD}"). The record is a text file named by the environment
// variable QN_INSTALLED_PRODUCTS, one product a line: its code, blanks, and its state as a decimal
// number ("{350AA351-21FA-3270-8B7A-835434E766AD} 5"). Codes compare without regard to case; the first
// line of a code counts; lines of another form are skipped. The file is read at every query.
class InstalledProducts {
public:
    static constexpr int kUnknown = -1; // the product is not known to the installer
    static constexpr int kInstalled = 5;

    // The product's state; kUnknown when the variable is unset, the file absent or the code not listed.
    static int state(std::string_view productCode);
};
