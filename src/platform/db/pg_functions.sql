-- The functions of the program's SQL on PostgreSQL, with the same meaning as the SQLite user
-- functions (sql_functions.cpp). Run as a whole on every new database; safe to run again.
-- Dates are timestamp, texts citext, whole numbers integer. Texts returned are citext so that they
-- compare without regard to case, as text columns do.

CREATE EXTENSION IF NOT EXISTS citext;

-- ---- conversions ----

CREATE OR REPLACE FUNCTION vr_cstr(text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 $$;
-- 15 significant digits, no trailing zeros: 2.0 gives '2'.
CREATE OR REPLACE FUNCTION vr_cstr(double precision) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT CASE WHEN $1 = 0 THEN '0' ELSE trim_scale($1::numeric)::text END $$;
CREATE OR REPLACE FUNCTION vr_cstr(numeric) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT CASE WHEN $1 = 0 THEN '0' ELSE trim_scale($1)::text END $$;
CREATE OR REPLACE FUNCTION vr_cstr(bigint) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1::text $$;
CREATE OR REPLACE FUNCTION vr_cstr(timestamp) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT to_char($1, 'YYYY-MM-DD HH24:MI:SS') $$;

-- Whole numbers round half to even (float8 round does).
CREATE OR REPLACE FUNCTION vr_clng(double precision) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1)::integer $$;
CREATE OR REPLACE FUNCTION vr_clng(text) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(btrim($1)::double precision)::integer $$;
CREATE OR REPLACE FUNCTION vr_cint(double precision) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1)::smallint::integer $$;
CREATE OR REPLACE FUNCTION vr_cint(text) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(btrim($1)::double precision)::smallint::integer $$;
CREATE OR REPLACE FUNCTION vr_cdbl(double precision) RETURNS double precision
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 $$;
CREATE OR REPLACE FUNCTION vr_cdbl(text) RETURNS double precision
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim($1)::double precision $$;

-- The number a text starts with (blanks anywhere skipped; &H and &O prefixes); 0 when none.
CREATE OR REPLACE FUNCTION vr_val(text) RETURNS double precision
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    s text := regexp_replace($1, '[ \t\r\n]', '', 'g');
    m text;
    base integer;
    v bigint := 0;
    d integer;
BEGIN
    IF s ~* '^&[ho]' THEN
        base := CASE WHEN lower(substr(s, 2, 1)) = 'h' THEN 16 ELSE 8 END;
        FOR i IN 3 .. length(s) LOOP
            d := strpos('0123456789abcdef', lower(substr(s, i, 1))) - 1;
            EXIT WHEN d < 0 OR d >= base;
            v := v * base + d;
        END LOOP;
        RETURN v;
    END IF;
    m := substring(s FROM '^([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?)');
    IF m IS NULL THEN
        RETURN 0;
    END IF;
    RETURN translate(m, 'dD', 'ee')::double precision;
END $$;

-- Nz(x) with no default: 0 for numbers, '' for texts.
CREATE OR REPLACE FUNCTION vr_nz(integer) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, 0) $$;
CREATE OR REPLACE FUNCTION vr_nz(bigint) RETURNS bigint
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, 0) $$;
CREATE OR REPLACE FUNCTION vr_nz(numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, 0) $$;
CREATE OR REPLACE FUNCTION vr_nz(double precision) RETURNS double precision
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, 0) $$;
CREATE OR REPLACE FUNCTION vr_nz(text) RETURNS citext
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, '')::citext $$;
CREATE OR REPLACE FUNCTION vr_nz(citext) RETURNS citext
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, '') $$;

-- ---- arithmetic ----

-- a / b is always fractional (20/25 gives 0.8); a zero divisor fails.
CREATE OR REPLACE FUNCTION vr_div(double precision, double precision) RETURNS double precision
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 / $2 $$;
-- Mod and \ round both operands to whole numbers first.
CREATE OR REPLACE FUNCTION vr_mod(double precision, double precision) RETURNS bigint
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1)::bigint % round($2)::bigint $$;
CREATE OR REPLACE FUNCTION vr_idiv(double precision, double precision) RETURNS bigint
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1)::bigint / round($2)::bigint $$;

-- ---- text ----

CREATE OR REPLACE FUNCTION vr_len(text) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT char_length($1) $$;

CREATE OR REPLACE FUNCTION vr_mid(s text, start double precision, len double precision) RETURNS citext
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF s IS NULL OR start IS NULL OR len IS NULL THEN
        RETURN NULL;
    END IF;
    IF round(start) < 1 OR round(len) < 0 THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    RETURN substr(s, round(start)::integer, round(len)::integer);
END $$;
CREATE OR REPLACE FUNCTION vr_mid(s text, start double precision) RETURNS citext
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF s IS NULL OR start IS NULL THEN
        RETURN NULL;
    END IF;
    IF round(start) < 1 THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    RETURN substr(s, round(start)::integer);
END $$;

CREATE OR REPLACE FUNCTION vr_left(s text, n double precision) RETURNS citext
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF s IS NULL OR n IS NULL THEN
        RETURN NULL;
    END IF;
    IF round(n) < 0 THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    RETURN left(s, round(n)::integer);
END $$;
CREATE OR REPLACE FUNCTION vr_right(s text, n double precision) RETURNS citext
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF s IS NULL OR n IS NULL THEN
        RETURN NULL;
    END IF;
    IF round(n) < 0 THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    RETURN right(s, round(n)::integer);
END $$;

-- InStr([start,] text, sought): 1-based, 0 when absent, letter case ignored.
CREATE OR REPLACE FUNCTION vr_instr(a text, b text) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT CASE WHEN b = '' THEN 1 ELSE strpos(lower(a), lower(b)) END $$;
CREATE OR REPLACE FUNCTION vr_instr(start double precision, a text, b text) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    st integer;
    p integer;
BEGIN
    IF start IS NULL OR a IS NULL OR b IS NULL THEN
        RETURN NULL;
    END IF;
    IF round(start) < 1 THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    st := round(start);
    IF st > char_length(a) THEN
        RETURN 0;
    END IF;
    IF b = '' THEN
        RETURN st;
    END IF;
    p := strpos(lower(substr(a, st)), lower(b));
    RETURN CASE WHEN p = 0 THEN 0 ELSE p + st - 1 END;
END $$;

CREATE OR REPLACE FUNCTION vr_trim(text) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim($1, ' ')::citext $$;
CREATE OR REPLACE FUNCTION vr_ltrim(text) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ltrim($1, ' ')::citext $$;
CREATE OR REPLACE FUNCTION vr_rtrim(text) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1, ' ')::citext $$;
CREATE OR REPLACE FUNCTION vr_ucase(text) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT upper($1)::citext $$;
CREATE OR REPLACE FUNCTION vr_lcase(text) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT lower($1)::citext $$;

-- a & b: Null only when both are Null.
CREATE OR REPLACE FUNCTION vr_concat(text, text) RETURNS citext
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    AS $$ SELECT CASE WHEN $1 IS NULL AND $2 IS NULL THEN NULL ELSE (coalesce($1, '') || coalesce($2, ''))::citext END $$;

-- ---- dates ----

-- Date texts: y-m-d or y/m/d, month first when the year is last, optional time of day.
CREATE OR REPLACE FUNCTION vr_todate(text) RETURNS timestamp
    LANGUAGE sql STABLE STRICT PARALLEL SAFE SET datestyle TO 'ISO, MDY'
    AS $$ SELECT date_trunc('second', $1::timestamp) $$;

CREATE OR REPLACE FUNCTION vr_year(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT extract(year FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION vr_month(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT extract(month FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION vr_day(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT extract(day FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION vr_hour(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT extract(hour FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION vr_minute(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT extract(minute FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION vr_second(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT floor(extract(second FROM $1))::integer $$;
CREATE OR REPLACE FUNCTION vr_year(text) RETURNS integer
    LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT vr_year(vr_todate($1)) $$;
CREATE OR REPLACE FUNCTION vr_month(text) RETURNS integer
    LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT vr_month(vr_todate($1)) $$;
CREATE OR REPLACE FUNCTION vr_day(text) RETURNS integer
    LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT vr_day(vr_todate($1)) $$;
CREATE OR REPLACE FUNCTION vr_hour(text) RETURNS integer
    LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT vr_hour(vr_todate($1)) $$;
CREATE OR REPLACE FUNCTION vr_minute(text) RETURNS integer
    LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT vr_minute(vr_todate($1)) $$;
CREATE OR REPLACE FUNCTION vr_second(text) RETURNS integer
    LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT vr_second(vr_todate($1)) $$;

-- DateAdd: months and years keep the day, clamped to the last day of the month reached.
CREATE OR REPLACE FUNCTION vr_dateadd(iv text, n double precision, d timestamp) RETURNS timestamp
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    k integer;
    r timestamp;
BEGIN
    IF lower(iv) NOT IN ('yyyy', 'q', 'm', 'y', 'd', 'w', 'ww', 'h', 'n', 's') OR iv IS NULL THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    IF n IS NULL OR d IS NULL THEN
        RETURN NULL;
    END IF;
    k := round(n);
    CASE lower(iv)
        WHEN 'yyyy' THEN r := d + make_interval(years => k);
        WHEN 'q' THEN r := d + make_interval(months => 3 * k);
        WHEN 'm' THEN r := d + make_interval(months => k);
        WHEN 'ww' THEN r := d + make_interval(weeks => k);
        WHEN 'h' THEN r := d + make_interval(hours => k);
        WHEN 'n' THEN r := d + make_interval(mins => k);
        WHEN 's' THEN r := d + make_interval(secs => k);
        ELSE r := d + make_interval(days => k);
    END CASE;
    IF extract(year FROM r) < 100 OR extract(year FROM r) > 9999 THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    RETURN r;
END $$;
CREATE OR REPLACE FUNCTION vr_dateadd(text, double precision, text) RETURNS timestamp
    LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vr_dateadd($1, $2, vr_todate($3)) $$;

-- DateDiff counts the boundaries of the interval crossed: calendar days, months as years*12+months,
-- year numbers, weeks starting on the given first day (1 = Sunday).
CREATE OR REPLACE FUNCTION vr_datediff(iv text, a timestamp, b timestamp, firstday integer DEFAULT 1)
    RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    da bigint;
    db bigint;
    anchor integer;
BEGIN
    IF lower(iv) NOT IN ('yyyy', 'q', 'm', 'y', 'd', 'w', 'ww', 'h', 'n', 's') OR iv IS NULL THEN
        RAISE EXCEPTION 'Invalid procedure call or argument';
    END IF;
    IF a IS NULL OR b IS NULL THEN
        RETURN NULL;
    END IF;
    da := a::date - DATE '1970-01-01';
    db := b::date - DATE '1970-01-01';
    CASE lower(iv)
        WHEN 'yyyy' THEN
            RETURN extract(year FROM b)::integer - extract(year FROM a)::integer;
        WHEN 'q' THEN
            RETURN (extract(year FROM b)::integer * 4 + (extract(month FROM b)::integer - 1) / 3)
                 - (extract(year FROM a)::integer * 4 + (extract(month FROM a)::integer - 1) / 3);
        WHEN 'm' THEN
            RETURN (extract(year FROM b)::integer * 12 + extract(month FROM b)::integer)
                 - (extract(year FROM a)::integer * 12 + extract(month FROM a)::integer);
        WHEN 'w' THEN
            RETURN (db - da) / 7;
        WHEN 'ww' THEN
            IF firstday IS NULL OR firstday = 0 THEN
                firstday := 1;
            END IF;
            IF firstday < 0 OR firstday > 7 THEN
                RAISE EXCEPTION 'Invalid procedure call or argument';
            END IF;
            anchor := 3 + (firstday - 1);  -- 1970-01-04 was a Sunday
            RETURN floor((db - anchor) / 7.0) - floor((da - anchor) / 7.0);
        WHEN 'h' THEN
            RETURN floor(extract(epoch FROM b) / 3600) - floor(extract(epoch FROM a) / 3600);
        WHEN 'n' THEN
            RETURN floor(extract(epoch FROM b) / 60) - floor(extract(epoch FROM a) / 60);
        WHEN 's' THEN
            RETURN floor(extract(epoch FROM b)) - floor(extract(epoch FROM a));
        ELSE
            RETURN db - da;
    END CASE;
END $$;
CREATE OR REPLACE FUNCTION vr_datediff(text, text, timestamp, integer DEFAULT 1) RETURNS bigint
    LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vr_datediff($1, vr_todate($2), $3, $4) $$;
CREATE OR REPLACE FUNCTION vr_datediff(text, timestamp, text, integer DEFAULT 1) RETURNS bigint
    LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vr_datediff($1, $2, vr_todate($3), $4) $$;
CREATE OR REPLACE FUNCTION vr_datediff(text, text, text, integer DEFAULT 1) RETURNS bigint
    LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vr_datediff($1, vr_todate($2), vr_todate($3), $4) $$;

-- ---- Format ----

-- Named formats, dates written the way the program stores and shows them.
CREATE OR REPLACE FUNCTION vr_format_named(fmt text, has_time boolean) RETURNS text
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE lower(btrim(fmt))
    WHEN 'fixed' THEN '0.00'
    WHEN 'standard' THEN '#,##0.00'
    WHEN 'percent' THEN '0.00%'
    WHEN 'short date' THEN 'yyyy-mm-dd'
    WHEN 'medium date' THEN 'yyyy-mm-dd'
    WHEN 'long date' THEN 'yyyy"年"m"月"d"日"'
    WHEN 'long time' THEN 'hh:nn:ss'
    WHEN 'short time' THEN 'hh:nn'
    WHEN 'medium time' THEN 'hh:nn'
    WHEN 'general date' THEN CASE WHEN has_time THEN 'yyyy-mm-dd hh:nn:ss' ELSE 'yyyy-mm-dd' END
    ELSE fmt
END $$;

-- A format is for dates when, outside quotes and escapes, it holds a date or time letter.
CREATE OR REPLACE FUNCTION vr_is_date_format(fmt text) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT regexp_replace(fmt, '"[^"]*("|$)|\\.', '', 'g') ~* '[ymdhnsqw]' $$;

CREATE OR REPLACE FUNCTION vr_format_date(d timestamp, fmt text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    n integer := char_length(fmt);
    i integer := 1;
    j integer;
    c text;
    lc text;
    run integer;
    v integer;
    out text := '';
    after_hour boolean := false;
    was_hour boolean;
    ampm boolean := strpos(lower(fmt), 'am/pm') > 0;
    jan1 date := date_trunc('year', d)::date;
BEGIN
    WHILE i <= n LOOP
        c := substr(fmt, i, 1);
        lc := lower(c);
        IF c = '"' THEN
            j := strpos(substr(fmt, i + 1), '"');
            IF j = 0 THEN
                out := out || substr(fmt, i + 1);
                EXIT;
            END IF;
            out := out || substr(fmt, i + 1, j - 1);
            i := i + j + 1;
            CONTINUE;
        END IF;
        IF c = '\' AND i < n THEN
            out := out || substr(fmt, i + 1, 1);
            i := i + 2;
            CONTINUE;
        END IF;
        IF ampm AND lower(substr(fmt, i, 5)) = 'am/pm' THEN
            IF extract(hour FROM d) < 12 THEN
                out := out || CASE WHEN c = 'A' THEN 'AM' ELSE 'am' END;
            ELSE
                out := out || CASE WHEN c = 'A' THEN 'PM' ELSE 'pm' END;
            END IF;
            i := i + 5;
            CONTINUE;
        END IF;
        IF lc NOT IN ('y', 'q', 'm', 'd', 'w', 'h', 'n', 's') THEN
            out := out || c;
            i := i + 1;
            CONTINUE;
        END IF;
        run := 1;
        WHILE i + run <= n AND lower(substr(fmt, i + run, 1)) = lc LOOP
            run := run + 1;
        END LOOP;
        was_hour := false;
        IF lc = 'y' THEN
            IF run >= 3 THEN
                out := out || extract(year FROM d)::integer::text;
            ELSIF run = 2 THEN
                out := out || to_char(d, 'YY');
            ELSE
                out := out || extract(doy FROM d)::integer::text;
            END IF;
        ELSIF lc = 'q' THEN
            out := out || extract(quarter FROM d)::integer::text;
        ELSE
            IF lc = 'w' THEN
                IF run >= 2 THEN
                    v := (d::date - jan1 + extract(dow FROM jan1)::integer) / 7 + 1;
                ELSE
                    v := extract(dow FROM d)::integer + 1;
                END IF;
                out := out || v::text;
            ELSE
                v := CASE lc
                    WHEN 'm' THEN CASE WHEN after_hour THEN extract(minute FROM d) ELSE extract(month FROM d) END
                    WHEN 'd' THEN extract(day FROM d)
                    WHEN 'h' THEN extract(hour FROM d)
                    WHEN 'n' THEN extract(minute FROM d)
                    ELSE floor(extract(second FROM d))
                END;
                IF lc = 'h' THEN
                    was_hour := true;
                    IF ampm THEN
                        v := CASE WHEN v % 12 = 0 THEN 12 ELSE v % 12 END;
                    END IF;
                END IF;
                out := out || CASE WHEN run >= 2 THEN lpad(v::text, 2, '0') ELSE v::text END;
            END IF;
        END IF;
        after_hour := was_hour;
        i := i + run;
    END LOOP;
    RETURN out;
END $$;

-- One section of a number format: literal text around a block of 0 # , . placeholders.
CREATE OR REPLACE FUNCTION vr_format_section(x numeric, fmt text, signed boolean) RETURNS text
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    n integer := char_length(fmt);
    i integer := 1;
    j integer;
    c text;
    lit text;
    prefix text := '';
    suffix text := '';
    block text := '';
    in_block boolean := false;
    block_done boolean := false;
    percent boolean := false;
    dot integer;
    int_fmt text;
    frac_fmt text;
    int_min integer;
    frac_min integer;
    frac_max integer;
    txt text;
    ip text;
    fp text;
    zero boolean;
BEGIN
    WHILE i <= n LOOP
        c := substr(fmt, i, 1);
        IF c = '"' THEN
            j := strpos(substr(fmt, i + 1), '"');
            IF j = 0 THEN
                lit := substr(fmt, i + 1);
                i := n + 1;
            ELSE
                lit := substr(fmt, i + 1, j - 1);
                i := i + j + 1;
            END IF;
        ELSIF c = '\' AND i < n THEN
            lit := substr(fmt, i + 1, 1);
            i := i + 2;
        ELSIF NOT block_done AND (c IN ('0', '#', '.') OR (in_block AND c = ',')) THEN
            in_block := true;
            block := block || c;
            i := i + 1;
            CONTINUE;
        ELSE
            IF c = '%' THEN
                percent := true;
            END IF;
            lit := c;
            i := i + 1;
        END IF;
        IF in_block THEN
            block_done := true;
            in_block := false;
        END IF;
        IF block_done THEN
            suffix := suffix || lit;
        ELSE
            prefix := prefix || lit;
        END IF;
    END LOOP;
    IF block = '' THEN
        RETURN prefix || suffix;
    END IF;
    IF percent THEN
        x := x * 100;
    END IF;
    dot := strpos(block, '.');
    int_fmt := CASE WHEN dot = 0 THEN block ELSE left(block, dot - 1) END;
    frac_fmt := CASE WHEN dot = 0 THEN '' ELSE substr(block, dot + 1) END;
    int_min := char_length(int_fmt) - char_length(replace(int_fmt, '0', ''));
    frac_min := char_length(frac_fmt) - char_length(replace(frac_fmt, '0', ''));
    frac_max := frac_min + char_length(frac_fmt) - char_length(replace(frac_fmt, '#', ''));
    txt := round(abs(x), frac_max)::text;
    ip := ltrim(split_part(txt, '.', 1), '0');
    fp := split_part(txt, '.', 2);
    WHILE char_length(fp) > frac_min AND right(fp, 1) = '0' LOOP
        fp := left(fp, -1);
    END LOOP;
    IF char_length(ip) < int_min THEN
        ip := repeat('0', int_min - char_length(ip)) || ip;
    END IF;
    IF strpos(int_fmt, ',') > 0 THEN
        ip := reverse(regexp_replace(reverse(ip), '([0-9]{3})(?=[0-9])', '\1,', 'g'));
    END IF;
    zero := ip ~ '^[0,]*$' AND fp ~ '^0*$';
    RETURN CASE WHEN signed AND x < 0 AND NOT zero THEN '-' ELSE '' END || prefix || ip
        || CASE WHEN dot > 0 THEN '.' || fp ELSE '' END || suffix;
END $$;

-- Sections "positive;negative;zero".
CREATE OR REPLACE FUNCTION vr_format_number(x numeric, fmt text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    sections text[] := ARRAY[]::text[];
    cur text := '';
    quoted boolean := false;
    c text;
BEGIN
    FOR i IN 1 .. char_length(fmt) LOOP
        c := substr(fmt, i, 1);
        IF c = '"' THEN
            quoted := NOT quoted;
        END IF;
        IF c = ';' AND NOT quoted THEN
            sections := sections || cur;
            cur := '';
        ELSE
            cur := cur || c;
        END IF;
    END LOOP;
    sections := sections || cur;
    IF x < 0 AND array_length(sections, 1) >= 2 AND sections[2] <> '' THEN
        RETURN vr_format_section(-x, sections[2], false);
    END IF;
    IF x = 0 AND array_length(sections, 1) >= 3 AND sections[3] <> '' THEN
        RETURN vr_format_section(x, sections[3], false);
    END IF;
    RETURN vr_format_section(x, sections[1], true);
END $$;

CREATE OR REPLACE FUNCTION vr_format(d timestamp, fmt text) RETURNS citext
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    f text;
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    IF fmt IS NULL OR fmt = '' OR lower(btrim(fmt)) = 'general number' THEN
        RETURN vr_cstr(d);
    END IF;
    f := vr_format_named(fmt, d::time <> TIME '00:00');
    IF vr_is_date_format(f) THEN
        RETURN vr_format_date(d, f);
    END IF;
    RETURN vr_cstr(d);
END $$;

CREATE OR REPLACE FUNCTION vr_format(x numeric, fmt text) RETURNS citext
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    f text;
    days numeric;
BEGIN
    IF x IS NULL THEN
        RETURN NULL;
    END IF;
    IF fmt IS NULL OR fmt = '' OR lower(btrim(fmt)) = 'general number' THEN
        RETURN vr_cstr(x);
    END IF;
    f := vr_format_named(fmt, false);
    IF vr_is_date_format(f) THEN
        -- A number read as a day count from 1899-12-30.
        days := floor(x);
        RETURN vr_format_date(TIMESTAMP '1899-12-30' + make_interval(days => days::integer)
                              + make_interval(secs => round((x - days) * 86400)), f);
    END IF;
    RETURN vr_format_number(x, f);
END $$;

CREATE OR REPLACE FUNCTION vr_format(double precision, text) RETURNS citext
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vr_format($1::numeric, $2) $$;

-- Text holding a number or a date is formatted as one; other text comes back as it is.
CREATE OR REPLACE FUNCTION vr_format(t text, fmt text) RETURNS citext
    LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    IF t ~ '^[ \t]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t]*$' THEN
        RETURN vr_format(btrim(t, E' \t')::numeric, fmt);
    END IF;
    IF t ~ '^[ \t]*([0-9]{4}[-/][0-9]{1,2}[-/][0-9]{1,2}|[0-9]{1,2}[-/][0-9]{1,2}[-/][0-9]{4})' THEN
        BEGIN
            RETURN vr_format(vr_todate(t), fmt);
        EXCEPTION WHEN others THEN
            RETURN t;
        END;
    END IF;
    RETURN t;
END $$;

-- ---- keys ----

-- Fills a key left out of an insert with maximum + 1, as SQLite does for a lone integer key. A row
-- trigger sees the rows inserted before it by the same statement, so Insert … Select numbers on.
CREATE OR REPLACE FUNCTION vr_next_id() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    next integer;
BEGIN
    EXECUTE format('SELECT coalesce(max(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME)
        INTO next;
    NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], next));
    RETURN NEW;
END $$;
