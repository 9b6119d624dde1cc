#ifndef BASE_VALUES_H_
#define BASE_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace base {

// A JSON-shaped value: none, bool, int, double, string, dictionary or list,
// or a byte buffer (BINARY), which JSON cannot hold.
// Values own their children and cannot be copied implicitly; use Clone() for
// a deep copy. Asking for the wrong type through a Get*() accessor is a
// programming error and stops the process; the GetIf*() and Find*() forms
// are the ones to use on data that came from outside.
class Value {
 public:
  enum class Type : unsigned char {
    NONE = 0,
    BOOLEAN,
    INTEGER,
    DOUBLE,
    STRING,
    BINARY,
    DICT,
    LIST,
  };

  class Dict;
  class List;
  using BlobStorage = std::vector<uint8_t>;

  // A string-keyed map of Values. Keys are kept in ascending byte order, so
  // iteration and serialisation order do not depend on insertion order.
  class Dict {
   private:
    using Storage = std::map<std::string, Value, std::less<>>;

   public:
    // Iterators yield std::pair<const std::string&, Value&> by value, so
    // both `for (auto [key, value] : dict)` and `const auto&` bindings work.
    template <bool kConst>
    class IteratorImpl {
     public:
      using Underlying = std::conditional_t<kConst,
                                            typename Storage::const_iterator,
                                            typename Storage::iterator>;
      using ValueRef = std::conditional_t<kConst, const Value&, Value&>;

      using iterator_category = std::forward_iterator_tag;
      using value_type = std::pair<const std::string&, ValueRef>;
      using reference = value_type;
      using difference_type = std::ptrdiff_t;

      class pointer {
       public:
        explicit pointer(value_type v) : v_(v) {}
        const value_type* operator->() const { return &v_; }

       private:
        value_type v_;
      };

      IteratorImpl() = default;
      explicit IteratorImpl(Underlying it) : it_(it) {}
      // A mutable iterator converts to a const one.
      template <bool kOtherConst,
                typename = std::enable_if_t<kConst && !kOtherConst>>
      IteratorImpl(const IteratorImpl<kOtherConst>& other)  // NOLINT
          : it_(other.it_) {}

      reference operator*() const { return {it_->first, it_->second}; }
      pointer operator->() const { return pointer(**this); }
      IteratorImpl& operator++() {
        ++it_;
        return *this;
      }
      IteratorImpl operator++(int) {
        IteratorImpl copy = *this;
        ++it_;
        return copy;
      }
      friend bool operator==(const IteratorImpl& a, const IteratorImpl& b) {
        return a.it_ == b.it_;
      }

     private:
      friend class Dict;
      template <bool>
      friend class IteratorImpl;

      Underlying it_{};
    };

    using iterator = IteratorImpl<false>;
    using const_iterator = IteratorImpl<true>;

    Dict();
    Dict(Dict&&) noexcept;
    Dict& operator=(Dict&&) noexcept;
    Dict(const Dict&) = delete;
    Dict& operator=(const Dict&) = delete;
    ~Dict();

    bool empty() const;
    size_t size() const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const;
    const_iterator cend() const;

    bool contains(std::string_view key) const;

    // Null when the key is missing.
    Value* Find(std::string_view key);
    const Value* Find(std::string_view key) const;

    // Empty / null when the key is missing or holds another type.
    // FindDouble() also accepts an int and converts it.
    std::optional<bool> FindBool(std::string_view key) const;
    std::optional<int> FindInt(std::string_view key) const;
    std::optional<double> FindDouble(std::string_view key) const;
    const std::string* FindString(std::string_view key) const;
    std::string* FindString(std::string_view key);
    const Dict* FindDict(std::string_view key) const;
    Dict* FindDict(std::string_view key);
    const List* FindList(std::string_view key) const;
    List* FindList(std::string_view key);

    // Inserts or replaces; returns the stored value.
    Value* Set(std::string_view key, Value&& value);
    Value* Set(std::string_view key, bool value);
    Value* Set(std::string_view key, int value);
    Value* Set(std::string_view key, double value);
    Value* Set(std::string_view key, const char* value);
    Value* Set(std::string_view key, std::string_view value);
    Value* Set(std::string_view key, std::string&& value);
    Value* Set(std::string_view key, Dict&& value);
    Value* Set(std::string_view key, List&& value);
    // Keeps a pointer from silently becoming a bool.
    Value* Set(std::string_view key, const void* value) = delete;

    // Returns whether the key was present.
    bool Remove(std::string_view key);
    // Removes the key and hands back its value, if it was present.
    std::optional<Value> Extract(std::string_view key);

    Dict Clone() const;
    void clear();

    friend bool operator==(const Dict& a, const Dict& b);
    friend bool operator!=(const Dict& a, const Dict& b) { return !(a == b); }

   private:
    Storage storage_;
  };

  // An ordered sequence of Values.
  class List {
   private:
    using Storage = std::vector<Value>;

   public:
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;
    using value_type = Value;

    List();
    List(List&&) noexcept;
    List& operator=(List&&) noexcept;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List();

    bool empty() const;
    size_t size() const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const;
    const_iterator cend() const;

    // Out-of-range access and front()/back() on an empty list stop the
    // process.
    Value& operator[](size_t index);
    const Value& operator[](size_t index) const;
    Value& front();
    const Value& front() const;
    Value& back();
    const Value& back() const;

    void Append(Value&& value);
    void Append(bool value);
    void Append(int value);
    void Append(double value);
    void Append(const char* value);
    void Append(std::string_view value);
    void Append(std::string&& value);
    void Append(Dict&& value);
    void Append(List&& value);
    // Keeps a pointer from silently becoming a bool.
    void Append(const void* value) = delete;

    List Clone() const;
    void clear();

    friend bool operator==(const List& a, const List& b);
    friend bool operator!=(const List& a, const List& b) { return !(a == b); }

   private:
    Storage storage_;
  };

  Value();
  explicit Value(bool value);
  explicit Value(int value);
  explicit Value(double value);
  explicit Value(const char* value);
  explicit Value(std::string_view value);
  explicit Value(std::string&& value) noexcept;
  explicit Value(BlobStorage&& value) noexcept;
  explicit Value(Dict&& value) noexcept;
  explicit Value(List&& value) noexcept;
  // A default value of the given type: false, 0, 0.0, "", no bytes, {} or
  // [].
  explicit Value(Type type);
  // Without this, a pointer of any other type would quietly pick the bool
  // constructor.
  explicit Value(const void* value) = delete;

  Value(Value&&) noexcept;
  Value& operator=(Value&&) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  Value Clone() const;

  Type type() const;
  bool is_none() const { return type() == Type::NONE; }
  bool is_bool() const { return type() == Type::BOOLEAN; }
  bool is_int() const { return type() == Type::INTEGER; }
  bool is_double() const { return type() == Type::DOUBLE; }
  bool is_string() const { return type() == Type::STRING; }
  bool is_blob() const { return type() == Type::BINARY; }
  bool is_dict() const { return type() == Type::DICT; }
  bool is_list() const { return type() == Type::LIST; }

  // The GetIf*() forms return empty / null on a type mismatch.
  // GetIfDouble() also converts an int.
  std::optional<bool> GetIfBool() const;
  std::optional<int> GetIfInt() const;
  std::optional<double> GetIfDouble() const;
  const std::string* GetIfString() const;
  std::string* GetIfString();
  const BlobStorage* GetIfBlob() const;
  const Dict* GetIfDict() const;
  Dict* GetIfDict();
  const List* GetIfList() const;
  List* GetIfList();

  // The Get*() forms stop the process on a type mismatch. GetDouble() also
  // converts an int.
  bool GetBool() const;
  int GetInt() const;
  double GetDouble() const;
  const std::string& GetString() const;
  std::string& GetString();
  const BlobStorage& GetBlob() const;
  const Dict& GetDict() const;
  Dict& GetDict();
  const List& GetList() const;
  List& GetList();

  // Move the contents out; the Value keeps an empty string, dict or list.
  std::string TakeString() &&;
  Dict TakeDict() &&;
  List TakeList() &&;

  // Deep comparison. An int and a double never compare equal, even when they
  // hold the same number.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  std::variant<std::monostate,
               bool,
               int,
               double,
               std::string,
               BlobStorage,
               Dict,
               List>
      data_;
};

}  // namespace base

#endif  // BASE_VALUES_H_
