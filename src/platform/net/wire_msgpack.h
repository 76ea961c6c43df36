// The msgpack coding of values and messages. Only the protocol's own .cpp files include this;
// everything else sees plain structs and byte buffers.
#pragma once

#include <msgpack.hpp>
#include <type_traits>

#include "platform/net/protocol.h"
#include "platform/net/value.h"

namespace msgpack {
MSGPACK_API_VERSION_NAMESPACE(MSGPACK_DEFAULT_API_NS) {
  namespace adaptor {

  template <>
  struct convert<bv::NetValue> {
    const msgpack::object& operator()(const msgpack::object& o, bv::NetValue& v) const;
  };
  template <>
  struct pack<bv::NetValue> {
    template <class Stream>
    msgpack::packer<Stream>& operator()(msgpack::packer<Stream>& p, const bv::NetValue& v) const;
  };
  template <>
  struct convert<bv::Vec3> {
    const msgpack::object& operator()(const msgpack::object& o, bv::Vec3& v) const;
  };
  template <>
  struct pack<bv::Vec3> {
    template <class Stream>
    msgpack::packer<Stream>& operator()(msgpack::packer<Stream>& p, const bv::Vec3& v) const {
      return p.pack(bv::NetValue(v));
    }
  };

  }  // namespace adaptor
}  // MSGPACK_API_VERSION_NAMESPACE
}  // namespace msgpack

namespace msgpack {
MSGPACK_API_VERSION_NAMESPACE(MSGPACK_DEFAULT_API_NS) {
  namespace adaptor {

  // A message (or part of one) is its BV_WIRE_FIELDS as an array, in order.
  template <class T>
  struct convert<T, std::enable_if_t<bv::net::WireStruct<T>>> {
    const msgpack::object& operator()(const msgpack::object& o, T& v) const {
      v.WireFields([&o](auto&... f) { msgpack::type::make_define_array(f...).msgpack_unpack(o); });
      return o;
    }
  };
  template <class T>
  struct pack<T, std::enable_if_t<bv::net::WireStruct<T>>> {
    template <class Stream>
    msgpack::packer<Stream>& operator()(msgpack::packer<Stream>& p, const T& v) const {
      v.WireFields([&p](const auto&... f) { msgpack::type::make_define_array(f...).msgpack_pack(p); });
      return p;
    }
  };

  }  // namespace adaptor
}  // MSGPACK_API_VERSION_NAMESPACE
}  // namespace msgpack

namespace msgpack {
MSGPACK_API_VERSION_NAMESPACE(MSGPACK_DEFAULT_API_NS) {
  namespace adaptor {
  template <class Stream>
  msgpack::packer<Stream>& pack<bv::NetValue>::operator()(msgpack::packer<Stream>& p,
                                                          const bv::NetValue& v) const {
    switch (v.index()) {
      case 0:
        return p.pack_nil();
      case 1:
        return p.pack(std::get<bool>(v));
      case 2:
        return p.pack(std::get<int32_t>(v));
      case 3:
        return p.pack_float(std::get<float>(v));
      case 4:
        return p.pack(std::get<std::string>(v));
      default: {
        int8_t type = 0;
        std::string payload = bv::net::ExtPayload(v, &type);
        p.pack_ext(payload.size(), type);
        return p.pack_ext_body(payload.data(), payload.size());
      }
    }
  }
  }  // namespace adaptor
}  // MSGPACK_API_VERSION_NAMESPACE
}  // namespace msgpack
