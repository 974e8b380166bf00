#pragma once

// How group-length elements (gggg,0000) are counted and for which groups an object walk makes them.
enum GroupLengthEncodingType {
    ImplicitAllGroups = 0,  // implicit VR headers, every group
    ExplicitAllGroups = 1,  // explicit VR headers, every group
    ImplicitGroups0To2 = 2, // implicit VR headers, groups 0000 to 0002 only
    ExplicitGroups0To2 = 3  // explicit VR headers, groups 0000 to 0002 only
};
