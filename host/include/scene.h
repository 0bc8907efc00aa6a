// The scene as an importer sees it.
#pragma once

#include "mtl.h"

class Object : public ReferenceTarget {};

// The host's parametric sphere.
class GenSphere : public Object {
public:
    virtual void SetParams(float radius, int segments, BOOL smooth, BOOL genUV,
                           float hemisphere, BOOL squash, BOOL recenter) = 0;
};

// A node of the scene.
class INode {
public:
    virtual ~INode() = default;
    virtual void SetMtl(Mtl *m) = 0;
};

// A node being made by an importer, not yet in the scene.
class ImpNode {
public:
    virtual ~ImpNode() = default;
    virtual void Reference(Object *obj) = 0;
    virtual void SetTransform(TimeValue t, Matrix3 tm) = 0;
    virtual void SetName(const char *name) = 0;
    virtual INode *GetINode() = 0;
};

// What the host offers an importer during one import.
class ImpInterface {
public:
    virtual ~ImpInterface() = default;
    // A new node, or null when the host cannot give one.
    virtual ImpNode *CreateNode() = 0;
    virtual void AddNodeToScene(ImpNode *node) = 0;
    virtual void RedrawViews() = 0;
};
