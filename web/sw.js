// The game's service worker: it keeps every file of one build, so a second visit starts
// without the network and the game plays offline. Each build has a cache of its own (the
// build script writes its id and file list in here, so a new build is a new worker): the new
// worker fills its cache, takes over, and deletes the caches of older builds.
'use strict';
var CACHE = 'bubbleride-@BUILD@';
var FILES = @FILES@;

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf('bubbleride-') === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The build's files from the cache, whatever the page's query; anything else from the
// network.
self.addEventListener('fetch', function (e) {
  var request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  var page = request.mode === 'navigate';
  e.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(page ? 'index.html' : request, {ignoreSearch: page});
  }).then(function (hit) {
    return hit || fetch(request);
  }));
});
