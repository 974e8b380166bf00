package com.quorin.dicomproxy;
class PlaceholderTest {}
