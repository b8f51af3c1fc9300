#pragma once

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace hrg {

// A sequence whose first element is held in the object itself and whose
// others are on the heap, for the short lists of the reference tables (a
// rule's definitions, a trigger value's groups, a group's entries). Most of
// those lists have one element and are reached through a pointer or a table
// entry: the first element then lies where that pointer leads, so reading it
// needs no second, dependent load of a separate array.
//
// Elements do not move once the list stops growing; adding one may move the
// others but the first, as adding to a std::vector does. The count and the
// address of the others come first, then the first element: a search reads
// the three together from where the list starts, instead of finding the
// address of the others a large first element further on, in a line of its
// own (for a trigger value's groups, a third line past the two that are
// asked for ahead).
template <typename T>
class InlineFirstList {
 public:
  template <typename List, typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(List* list, size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    List* list_ = nullptr;
    size_t index_ = 0;
  };
  using value_type = T;
  using size_type = size_t;
  using iterator = Iterator<InlineFirstList, T>;
  using const_iterator = Iterator<const InlineFirstList, const T>;

  InlineFirstList() = default;
  InlineFirstList(std::initializer_list<T> elements) {
    for (const T& element : elements) push_back(element);
  }
  InlineFirstList(const InlineFirstList&) = default;
  InlineFirstList& operator=(const InlineFirstList&) = default;
  // A list moved from is empty: its count must not outlive the elements that
  // went with the move.
  InlineFirstList(InlineFirstList&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : size_(std::exchange(other.size_, 0)),
        rest_(std::move(other.rest_)),
        first_(std::move(other.first_)) {
    other.rest_.clear();
  }
  InlineFirstList& operator=(InlineFirstList&& other) noexcept(
      std::is_nothrow_move_assignable_v<T>) {
    if (this == &other) return *this;
    first_ = std::move(other.first_);
    rest_ = std::move(other.rest_);
    size_ = std::exchange(other.size_, 0);
    other.rest_.clear();
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) {
    assert(index < size_);
    return index == 0 ? first_ : rest_[index - 1];
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return index == 0 ? first_ : rest_[index - 1];
  }
  const T& at(size_t index) const {
    if (index >= size_) throw std::out_of_range("InlineFirstList::at");
    return (*this)[index];
  }
  // Where the elements after the first lie (null when there are none), for
  // a caller that asks for their lines before it reads them.
  const T* restData() const { return rest_.empty() ? nullptr : rest_.data(); }
  T& front() { return first_; }
  const T& front() const { return first_; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(T element) {
    if (size_ == 0) {
      first_ = std::move(element);
    } else {
      rest_.push_back(std::move(element));
    }
    ++size_;
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  size_t size_ = 0;
  std::vector<T> rest_;
  T first_{};  // meaningful when size_ > 0
};

}  // namespace hrg
