#pragma once

// Base of the program's process-wide objects. Each instance is a function-local
// static, so it is built on first use and torn down in reverse order at exit.
template <class T>
class CSingleton {
  public:
    static T& GetInstance() {
        static T instance;
        return instance;
    }

    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

  protected:
    CSingleton() = default;
    virtual ~CSingleton() = default;
};
