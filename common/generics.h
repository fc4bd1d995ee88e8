// Releasing long-lived objects: clear the owner's reference first, then destroy.
#pragma once

#include <memory>

namespace quenbal {

template <class T>
void FreeAndClear(T*& reference) noexcept {
    T* object = reference;
    reference = nullptr;
    delete object;
}

template <class T, class D>
void FreeAndClear(std::unique_ptr<T, D>& reference) noexcept {
    std::unique_ptr<T, D> object = std::move(reference);
    object.reset();
}

template <class T>
void FreeAndClear(std::shared_ptr<T>& reference) noexcept {
    std::shared_ptr<T> object = std::move(reference);
    object.reset();
}

}  // namespace quenbal
