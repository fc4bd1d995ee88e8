-- The first copy of the local database: only the schema-version table, at version 0. Every other
-- table comes from the upgrade statements in database_version/.
create table tbl_versao (tve_database_version integer, tve_data text);
insert into tbl_versao (tve_database_version, tve_data) values (0, '');
