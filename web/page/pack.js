// The game's data (gfx/, maps/ and wav/) come as one file, tumblewick.pack: a tar file packed by
// gzip at build time (web/tools/web.cmake). It is fetched at once, beside the game's own download, and
// unpacked into the virtual file system's root before the game starts, with the browser's own
// DecompressionStream. (Emscripten's own minifier knows no destructuring in a for-of loop.) A
// server that already unpacked it in transit (it sends a packed file marked as gzip-encoded)
// hands over the tar file itself, which is taken as it is. A file that cannot be had stops the
// page with a sentence saying why (page.js's Module.twFail): offline, missing, cut half-way, or
// the offline copy damaged.

(function () {
  const Name = 'tumblewick.pack';

  // A failure of one of the game's files, named for the page's sentence.
  function failure(kind, name) {
    const error = new Error(`${name}: ${kind}`);
    error.twKind = kind;
    error.twName = name;
    return error;
  }

  async function unpacked(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      throw failure('offline', name);
    }
    const told = response.headers.get('X-Tumblewick-Problem');
    if (told) throw failure(told, name);
    if (!response.ok) throw failure('missing', name);
    let bytes;
    try {
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      throw failure('cut', name);  // the connection broke while the body came
    }
    const length = Number(response.headers.get('Content-Length'));
    const encoded = response.headers.get('Content-Encoding');
    if (!encoded && length > 0 && bytes.length !== length) throw failure('cut', name);
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      throw failure('cut', name);  // a packed file that ends too soon
    }
  }

  function stop(error) {
    if (error.twKind && Module.twFail) Module.twFail(error.twKind, error.twName);
    abort(`the game could not be loaded (${error.message})`);
  }

  // The files of a tar file (the plain POSIX form the build writes): [path, bytes] for each.
  function filesOf(tar) {
    const text = (at, length) => {
      let end = at;
      while (end < at + length && tar[end] !== 0) ++end;
      return String.fromCharCode.apply(null, tar.subarray(at, end));
    };
    const files = [];
    for (let at = 0; at + 512 <= tar.length && tar[at] !== 0;) {
      const name = text(at, 100), prefix = text(at + 345, 155);
      const size = parseInt(text(at + 124, 12), 8) || 0;
      const type = tar[at + 156];
      at += 512;
      if (type === 0x30 || type === 0) files.push([(prefix ? prefix + '/' : '') + name, tar.subarray(at, at + size)]);
      at += Math.ceil(size / 512) * 512;
    }
    return files;
  }

  const files = unpacked(Name).then(filesOf);

  // The compiled program (the game's, or the watch's: page.js names it; the shadow's in its Worker,
  // shadow_worker.js) comes packed the same way, tumblewick.wasm.pack, and is compiled from its
  // unpacked bytes.
  const CodeName = `${Module.twProgram || 'tumblewick'}.wasm.pack`;
  const code = unpacked(CodeName);
  code.catch(() => {});
  Module.instantiateWasm = (imports, receiveInstance) => {
    code
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((result) => receiveInstance(result.instance, result.module), stop);
    return {};
  };
  files.catch(() => {});  // reported once the game asks for them, below

  Module.preRun = [].concat(Module.preRun || [], () => {
    addRunDependency(Name);
    files.then(
      (list) => {
        list.forEach(([path, bytes]) => {
          const slash = path.lastIndexOf('/');
          if (slash > 0) FS.mkdirTree('/' + path.slice(0, slash));
          FS.writeFile('/' + path, bytes, { canOwn: true });  // the file is the unpacked bytes, not a copy
        });
        removeRunDependency(Name);
      },
      stop);
  });
})();
