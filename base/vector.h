// The module's containers: growable arrays of element pointers with checked
// access.
//
//   VectorI<T>  the base: access, removal, default-constructed insertion.
//   VectorP<T>  adds Add(p, pos): stores a pointer the caller created.
//   Vector<T>   always owns its elements; adds AddCopy and whole assignment.
//
// An index given to an operation has the base subtracted first (the base is 0
// in every vector the module creates). A null slot is an empty slot; slots at
// and above Count() are null. An owning vector destroys its elements when they
// are removed, cleared, or when it is destroyed.
//
// Index errors throw TXErrorVectoresDG with one of the codes below. They are
// never caught by type: they travel to the nearest catch-everything handler.
//
// Thread rules: no locking; a vector belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <cstring>

class TXErrorVectoresDG {
public:
    enum Code : int32_t {
        kNoGrowth = 6,          // more slots needed and the growth step is 0
        kOutOfRange = 7,        // Get: index outside the slots in use
        kEmptySlot = 8,         // Get: the slot at the index is empty
        kAddCopyBelowBase = 12, // AddCopy: position below the base
        kAddNewBelowBase = 13,  // AddNew: position below the base
        kAddBelowBase = 14,     // Add: position below the base
    };
    explicit TXErrorVectoresDG(int32_t code) : code_(code) {}
    int32_t Code() const { return code_; }

private:
    int32_t code_;
};

template <class T>
class VectorI {
public:
    VectorI(int capacity, int growth_step, bool owns)
        : owns_(owns), count_(0), capacity_(capacity < 0 ? 0 : capacity), step_(growth_step),
          base_(0), slots_(capacity_ > 0 ? NewSlots(capacity_) : nullptr) {}
    VectorI(const VectorI&) = delete;
    VectorI& operator=(const VectorI&) = delete;
    virtual ~VectorI() {
        Clear();
        delete[] slots_;
    }

    int Size() const { return count_ < capacity_ ? count_ : capacity_; }
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int Base() const { return base_; }
    bool Owns() const { return owns_; }

    T* Get(int i) const {
        int at = i - base_;
        // After an index error 6 the count is above the capacity; only the
        // slots that exist are read.
        if (at < 0 || at >= Size()) throw TXErrorVectoresDG(TXErrorVectoresDG::kOutOfRange);
        if (slots_[at] == nullptr) throw TXErrorVectoresDG(TXErrorVectoresDG::kEmptySlot);
        return slots_[at];
    }
    T& operator[](int i) const { return *Get(i); }

    bool IsValid(int i) const {
        int at = i - base_;
        return at >= 0 && at < Size() && slots_[at] != nullptr;
    }

    // Creates a default element and inserts it at pos (-1 appends).
    T* AddNew(int pos = -1) {
        T* element = new T();
        try {
            InsertAt(element, pos, TXErrorVectoresDG::kAddNewBelowBase);
        } catch (...) {
            delete element;
            throw;
        }
        return element;
    }

    void Delete(int pos) {
        int at = pos - base_;
        if (at < 0 || at >= count_) return;
        // A slot counted beyond the capacity (after an index error 6) does
        // not exist: removing it only lowers the count.
        int last = Size() - 1;
        if (at <= last) {
            if (owns_) delete slots_[at];
            std::memmove(slots_ + at, slots_ + at + 1, sizeof(T*) * static_cast<size_t>(last - at));
            slots_[last] = nullptr;
        }
        --count_;
    }

    bool Remove(const T* p) {
        for (int at = 0; at < Size(); ++at) {
            if (slots_[at] == p) {
                Delete(at + base_);
                return true;
            }
        }
        return false;
    }

    void Clear() {
        for (int at = 0; at < count_ && at < capacity_; ++at) {
            if (slots_[at] != nullptr) {
                if (owns_) delete slots_[at];
                slots_[at] = nullptr;
            }
        }
        count_ = 0;
    }

protected:
    static T** NewSlots(int n) {
        T** table = new T*[n];
        for (int i = 0; i < n; ++i) table[i] = nullptr;
        return table;
    }

    // Makes room for n more slots. Count is raised first, so a failure with
    // code 6 leaves it raised.
    void Grow(int n) {
        count_ += n;
        if (count_ <= capacity_) return;
        if (step_ == 0) throw TXErrorVectoresDG(TXErrorVectoresDG::kNoGrowth);
        int capacity = count_ + step_ + 2;
        T** table = NewSlots(capacity);
        int used = count_ - n;
        for (int i = 0; i < used; ++i) table[i] = slots_[i];
        delete[] slots_;
        slots_ = table;
        capacity_ = capacity;
    }

    // Inserts at pos (-1 appends), moving later slots up by one.
    int InsertAt(T* element, int pos, int32_t below_base_code) {
        int old = count_;
        if (pos != -1 && pos - base_ < 0) throw TXErrorVectoresDG(below_base_code);
        Grow(1);
        int at = pos == -1 ? old : pos - base_;
        if (at > old) at = old;
        std::memmove(slots_ + at + 1, slots_ + at, sizeof(T*) * static_cast<size_t>(old - at));
        slots_[at] = element;
        return at;
    }

    bool owns_;
    int32_t count_;
    int32_t capacity_;
    int32_t step_;
    int32_t base_;
    T** slots_;
};

template <class T>
class VectorP : public VectorI<T> {
public:
    VectorP(int capacity, int growth_step, bool owns) : VectorI<T>(capacity, growth_step, owns) {}

    // Stores p at pos (-1 appends). A position beyond the count leaves the
    // slots in between empty; an empty slot at pos is filled without moving
    // anything. Returns the slot index used (base not added).
    int Add(T* p, int pos = -1) {
        int old = this->count_;
        int at = pos == -1 ? old : pos - this->base_;
        if (pos != -1 && at < 0) throw TXErrorVectoresDG(TXErrorVectoresDG::kAddBelowBase);
        int needed;
        if (pos == -1) {
            needed = 1;
        } else if (at < this->Size()) {
            needed = this->slots_[at] != nullptr ? 1 : 0;
        } else if (at < old) {
            needed = 1;  // counted beyond the capacity: the slot does not exist
        } else {
            needed = at - old + 1;
        }
        if (needed > 0) this->Grow(needed);
        if (this->slots_[at] != nullptr) {
            std::memmove(this->slots_ + at + 1, this->slots_ + at,
                         sizeof(T*) * static_cast<size_t>(old - at));
        }
        this->slots_[at] = p;
        return at;
    }
};

template <class T>
class Vector : public VectorI<T> {
public:
    Vector(int capacity, int growth_step) : VectorI<T>(capacity, growth_step, true) {}

    // Inserts a copy of value at pos (-1 appends); returns the slot index used.
    virtual int AddCopy(const T& value, int pos = -1) {
        T* element = new T(value);
        try {
            return this->InsertAt(element, pos, TXErrorVectoresDG::kAddCopyBelowBase);
        } catch (...) {
            delete element;
            throw;
        }
    }

    // REQUIRES: every slot of the source is occupied.
    Vector& operator=(const VectorI<T>& source) {
        if (static_cast<const VectorI<T>*>(this) == &source) return *this;
        this->Clear();
        this->base_ = source.Base();
        int size = source.Size();
        this->Grow(size);
        for (int at = 0; at < size; ++at) {
            if (this->slots_[at] == nullptr) this->slots_[at] = new T();
            *this->slots_[at] = *source.Get(at + source.Base());
        }
        return *this;
    }
    Vector& operator=(const Vector& source) { return *this = static_cast<const VectorI<T>&>(source); }
};
