// Plain value types of the host: time, class identifiers, points, colours,
// transforms.
#pragma once

#include "hostapi.h"

typedef int TimeValue;
typedef unsigned long SClass_ID;
typedef unsigned long ULONG;
typedef int BOOL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Super-class identifiers the plug-in uses.
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
constexpr SClass_ID SCENE_IMPORT_CLASS_ID = 0xA10;
constexpr SClass_ID TEXMAP_CLASS_ID = 0xC10;

class Class_ID {
public:
    constexpr Class_ID() : a(0xFFFFFFFFul), b(0xFFFFFFFFul) {}
    constexpr Class_ID(ULONG aa, ULONG bb) : a(aa), b(bb) {}
    constexpr ULONG PartA() const { return a; }
    constexpr ULONG PartB() const { return b; }
    constexpr bool operator==(const Class_ID &o) const { return a == o.a && b == o.b; }
    constexpr bool operator!=(const Class_ID &o) const { return !(*this == o); }

private:
    ULONG a, b;
};

// Class identifiers of host classes the plug-in asks for by id.
constexpr Class_ID SPHERE_CLASS_ID(0x00000011, 0x00000000);
constexpr Class_ID MASK_CLASS_ID(0x00000220, 0x00000000);

struct Point3 {
    float x = 0, y = 0, z = 0;
    constexpr Point3() = default;
    constexpr Point3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
};

struct Color {
    float r = 0, g = 0, b = 0;
    constexpr Color() = default;
    constexpr Color(float rr, float gg, float bb) : r(rr), g(gg), b(bb) {}
};

// An affine transform: three rows of rotation/scale, then the translation.
class Matrix3 {
public:
    float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    Point3 GetTrans() const { return Point3(m[3][0], m[3][1], m[3][2]); }
    void SetTrans(const Point3 &p) { m[3][0] = p.x; m[3][1] = p.y; m[3][2] = p.z; }
};

inline Matrix3 TransMatrix(const Point3 &p)
{
    Matrix3 t;
    t.SetTrans(p);
    return t;
}
