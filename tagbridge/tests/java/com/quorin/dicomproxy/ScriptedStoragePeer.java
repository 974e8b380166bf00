package com.quorin.dicomproxy;

import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * A storage peer on 127.0.0.1 that answers what a test asks for, which real peers will not: it accepts every
 * proposed presentation context with its first transfer syntax, reads each C-STORE request whole and answers
 * with a chosen status and error comment, with a response that has no status, or by closing the connection;
 * or it rejects every association with a chosen result, source and reason.
 */
final class ScriptedStoragePeer implements AutoCloseable {
    /** How the peer answers a C-STORE request. */
    static final class Answer {
        final Integer status;
        final String comment;
        final boolean hangUp;
        /** The A-ASSOCIATE-RJ body (result, source, reason), or null to accept. */
        final byte[] rejection;

        private Answer(Integer status, String comment, boolean hangUp) {
            this(status, comment, hangUp, null);
        }

        private Answer(Integer status, String comment, boolean hangUp, byte[] rejection) {
            this.status = status;
            this.comment = comment;
            this.hangUp = hangUp;
            this.rejection = rejection;
        }

        static Answer reject(int result, int source, int reason) {
            return new Answer(null, null, false, new byte[] {0, (byte) result, (byte) source, (byte) reason});
        }

        static Answer status(int status, String comment) {
            return new Answer(status, comment, false);
        }

        static Answer noStatus() {
            return new Answer(null, null, false);
        }

        static Answer hangUp() {
            return new Answer(null, null, true);
        }
    }

    private final ServerSocket server;
    private final Thread thread;
    private final Answer answer;
    private volatile int storesReceived;
    private volatile int associationRequests;
    private volatile long dataSetBytes;
    private volatile Socket current;

    ScriptedStoragePeer(Answer answer) throws IOException {
        this.answer = answer;
        server = new ServerSocket(0, 5, InetAddress.getLoopbackAddress());
        server.setSoTimeout(200);
        thread = new Thread(this::serve, "scripted storage peer");
        thread.setDaemon(true);
        thread.start();
    }

    String portText() {
        return Integer.toString(server.getLocalPort());
    }

    int storesReceived() {
        return storesReceived;
    }

    int associationRequests() {
        return associationRequests;
    }

    long dataSetBytes() {
        return dataSetBytes;
    }

    @Override
    public void close() throws IOException {
        server.close();
        Socket socket = current;
        if (socket != null) {
            socket.close();
        }
        try {
            thread.join(10000);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private void serve() {
        while (!server.isClosed()) {
            try (Socket socket = server.accept()) {
                current = socket;
                socket.setSoTimeout(20000);
                association(socket);
            } catch (SocketTimeoutException e) {
                // keep listening
            } catch (IOException e) {
                // the association is over; the next one may come
            }
        }
    }

    private void association(Socket socket) throws IOException {
        DataInputStream in = new DataInputStream(socket.getInputStream());
        OutputStream out = socket.getOutputStream();
        int type = in.readUnsignedByte();
        in.readUnsignedByte();
        byte[] request = new byte[in.readInt()];
        in.readFully(request);
        if (type != 0x01) {
            return;
        }
        associationRequests++;
        if (answer.rejection != null) {
            out.write(new byte[] {0x03, 0, 0, 0, 0, 4});
            out.write(answer.rejection);
            out.flush();
            return;
        }
        out.write(acceptance(request));
        out.flush();

        ByteArrayOutputStream command = new ByteArrayOutputStream();
        while (true) {
            type = in.readUnsignedByte();
            in.readUnsignedByte();
            byte[] body = new byte[in.readInt()];
            in.readFully(body);
            if (type == 0x05) {
                out.write(new byte[] {0x06, 0, 0, 0, 0, 4, 0, 0, 0, 0});
                out.flush();
                return;
            }
            if (type != 0x04) {
                return;
            }
            int at = 0;
            while (at + 6 <= body.length) {
                int length = readInt(body, at);
                int context = body[at + 4] & 0xff;
                int control = body[at + 5] & 0xff;
                if ((control & 1) != 0) {
                    command.write(body, at + 6, length - 2);
                } else {
                    dataSetBytes += length - 2;
                }
                at += 4 + length;
                boolean last = (control & 2) != 0;
                if (last && (control & 1) == 0) {
                    storesReceived++;
                    if (answer.hangUp) {
                        return;
                    }
                    out.write(response(command.toByteArray(), context));
                    out.flush();
                    command.reset();
                }
            }
        }
    }

    /** An A-ASSOCIATE-AC for the request: every context accepted with its first transfer syntax. */
    private static byte[] acceptance(byte[] request) throws IOException {
        ByteArrayOutputStream items = new ByteArrayOutputStream();
        // application context
        byte[] context = "1.2.840.10008.3.1.1.1".getBytes(StandardCharsets.US_ASCII);
        items.write(new byte[] {0x10, 0, 0, (byte) context.length});
        items.write(context);
        int at = 68;
        while (at + 4 <= request.length) {
            int itemType = request[at] & 0xff;
            int length = ((request[at + 2] & 0xff) << 8) | (request[at + 3] & 0xff);
            if (itemType == 0x20) {
                int id = request[at + 4] & 0xff;
                byte[] syntax = null;
                int sub = at + 8;
                while (sub < at + 4 + length) {
                    int subType = request[sub] & 0xff;
                    int subLength = ((request[sub + 2] & 0xff) << 8) | (request[sub + 3] & 0xff);
                    if (subType == 0x40 && syntax == null) {
                        syntax = java.util.Arrays.copyOfRange(request, sub + 4, sub + 4 + subLength);
                    }
                    sub += 4 + subLength;
                }
                items.write(new byte[] {0x21, 0, 0, (byte) (8 + syntax.length), (byte) id, 0, 0, 0,
                                        0x40, 0, 0, (byte) syntax.length});
                items.write(syntax);
            }
            at += 4 + length;
        }
        // user information: maximum length 16384
        items.write(new byte[] {0x50, 0, 0, 8, 0x51, 0, 0, 4, 0, 0, 0x40, 0});
        ByteArrayOutputStream pdu = new ByteArrayOutputStream();
        byte[] body = items.toByteArray();
        int length = 68 + body.length;
        pdu.write(new byte[] {0x02, 0, (byte) (length >> 24), (byte) (length >> 16), (byte) (length >> 8),
                              (byte) length});
        pdu.write(request, 0, 68); // protocol version, reserved, titles and reserved as asked
        pdu.write(body);
        return pdu.toByteArray();
    }

    /** The C-STORE-RSP for a request command, in one P-DATA-TF. */
    private byte[] response(byte[] request, int context) throws IOException {
        String sopClass = uidOf(request, 0x0002);
        String sopInstance = uidOf(request, 0x1000);
        int messageId = ushortOf(request, 0x0110);
        ByteArrayOutputStream elements = new ByteArrayOutputStream();
        writeText(elements, 0x0002, sopClass, (byte) 0);
        writeUShort(elements, 0x0100, 0x8001);
        writeUShort(elements, 0x0120, messageId);
        writeUShort(elements, 0x0800, 0x0101);
        if (answer.status != null) {
            writeUShort(elements, 0x0900, answer.status);
        }
        if (answer.comment != null) {
            writeText(elements, 0x0902, answer.comment, (byte) ' ');
        }
        writeText(elements, 0x1000, sopInstance, (byte) 0);
        ByteArrayOutputStream command = new ByteArrayOutputStream();
        writeTag(command, 0x0000, 4);
        writeLE(command, 4, 4);
        writeLE(command, elements.size(), 4);
        elements.writeTo(command);

        byte[] set = command.toByteArray();
        ByteArrayOutputStream pdu = new ByteArrayOutputStream();
        int pdvLength = set.length + 2;
        int pduLength = pdvLength + 4;
        pdu.write(new byte[] {0x04, 0, (byte) (pduLength >> 24), (byte) (pduLength >> 16), (byte) (pduLength >> 8),
                              (byte) pduLength});
        pdu.write(new byte[] {(byte) (pdvLength >> 24), (byte) (pdvLength >> 16), (byte) (pdvLength >> 8),
                              (byte) pdvLength, (byte) context, 0x03});
        pdu.write(set);
        return pdu.toByteArray();
    }

    private static int readInt(byte[] b, int at) {
        return ((b[at] & 0xff) << 24) | ((b[at + 1] & 0xff) << 16) | ((b[at + 2] & 0xff) << 8) | (b[at + 3] & 0xff);
    }

    /** The value bytes of a group 0000 element of an implicit little-endian command, or null. */
    private static byte[] valueOf(byte[] command, int element) {
        int at = 0;
        while (at + 8 <= command.length) {
            int tagElement = (command[at + 2] & 0xff) | ((command[at + 3] & 0xff) << 8);
            int length = (command[at + 4] & 0xff) | ((command[at + 5] & 0xff) << 8) | ((command[at + 6] & 0xff) << 16)
                | ((command[at + 7] & 0xff) << 24);
            if (tagElement == element) {
                return java.util.Arrays.copyOfRange(command, at + 8, at + 8 + length);
            }
            at += 8 + length;
        }
        return null;
    }

    private static String uidOf(byte[] command, int element) {
        byte[] value = valueOf(command, element);
        return value == null ? "" : new String(value, StandardCharsets.US_ASCII).replace("\0", "").trim();
    }

    private static int ushortOf(byte[] command, int element) {
        byte[] value = valueOf(command, element);
        return value == null || value.length < 2 ? 0 : (value[0] & 0xff) | ((value[1] & 0xff) << 8);
    }

    private static void writeTag(ByteArrayOutputStream out, int element, int length) {
        writeLE(out, 0x0000, 2);
        writeLE(out, element, 2);
    }

    private static void writeLE(ByteArrayOutputStream out, long value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.write((int) (value >> (8 * i)) & 0xff);
        }
    }

    private static void writeUShort(ByteArrayOutputStream out, int element, int value) {
        writeTag(out, element, 2);
        writeLE(out, 2, 4);
        writeLE(out, value, 2);
    }

    private static void writeText(ByteArrayOutputStream out, int element, String text, byte pad) {
        List<Byte> bytes = new ArrayList<>();
        for (byte b : text.getBytes(StandardCharsets.ISO_8859_1)) {
            bytes.add(b);
        }
        if (bytes.size() % 2 != 0) {
            bytes.add(pad);
        }
        writeTag(out, element, bytes.size());
        writeLE(out, bytes.size(), 4);
        for (byte b : bytes) {
            out.write(b);
        }
    }
}
