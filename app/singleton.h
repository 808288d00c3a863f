#pragma once

// Base of the program's singletons. Each instance is a global object defined
// in globals.cpp (which fixes the order of construction); GetInstance never
// creates anything and never returns null.
template <class T>
class CSingleton {
public:
    virtual ~CSingleton() = default;
    static T* GetInstance();
};
